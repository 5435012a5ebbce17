#include "Err_box.h"

TExceptDialog::TExceptDialog(QWidget* parent) : QDialog(parent) {}
