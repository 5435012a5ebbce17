/*
 * Defines TReplacerForm's constructor, which only hands the parent on to QWidget.
 */
#include "Rp.h"

TReplacerForm::TReplacerForm(QWidget* parent) : QWidget(parent) {}
