/*
 * Defines TPercentForm's constructor, which only hands the parent on to QDialog.
 */
#include "Percent.h"

TPercentForm::TPercentForm(QWidget* parent) : QDialog(parent) {}
