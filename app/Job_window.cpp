/*
 * Defines TJobWindow's constructor, which only hands the parent on to QDialog.
 */
#include "Job_window.h"

TJobWindow::TJobWindow(QWidget* parent) : QDialog(parent) {}
