#pragma once

#include <QDialog>

class TFileViewer : public QDialog {
    Q_OBJECT
public:
    explicit TFileViewer(QWidget* parent = nullptr);
};
