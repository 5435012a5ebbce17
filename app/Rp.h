/*
 * Declares TReplacerForm, a QWidget subclass made with an optional parent widget.
 */
#pragma once

#include <QWidget>

class TReplacerForm : public QWidget {
    Q_OBJECT
public:
    explicit TReplacerForm(QWidget* parent = nullptr);
};
