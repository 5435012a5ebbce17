/*
 * Declares TPercentForm, a QDialog subclass made with an optional parent widget.
 */
#pragma once

#include <QDialog>

class TPercentForm : public QDialog {
    Q_OBJECT
public:
    explicit TPercentForm(QWidget* parent = nullptr);
};
