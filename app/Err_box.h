/*
 * Declares TExceptDialog, the dialog that shows one message with Close.
 */
#pragma once

#include <QDialog>

class TExceptDialog : public QDialog {
    Q_OBJECT
public:
    explicit TExceptDialog(QWidget* parent = nullptr);
};
