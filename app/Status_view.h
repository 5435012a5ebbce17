// The main window's file list control: a report-style table with grid lines and
// whole-row, multi-row selection that reports mouse presses after updating the selection.
#pragma once

#include <QTableView>

class TStatusView : public QTableView {
    Q_OBJECT
public:
    explicit TStatusView(QWidget* parent = nullptr);

signals:
    // Emitted after the view has handled the press, so the selection already includes a
    // row that was just right-clicked.
    void MousePressed(Qt::MouseButton button, const QPoint& globalPos);

protected:
    void mousePressEvent(QMouseEvent* event) override;
};
