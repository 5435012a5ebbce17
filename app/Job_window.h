/*
 * Declares TJobWindow, a QDialog subclass made with an optional parent widget.
 */
#pragma once

#include <QDialog>

class TJobWindow : public QDialog {
    Q_OBJECT
public:
    explicit TJobWindow(QWidget* parent = nullptr);
};
