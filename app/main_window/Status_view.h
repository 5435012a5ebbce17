// The main window's file list control: a report-style table with grid lines and
// whole-row, multi-row selection that reports mouse presses after updating the selection.
// Paths too long for their column are shortened in the middle, keeping the file's name.
#pragma once

#include <QTableView>

class TStatusView : public QTableView {
    Q_OBJECT
public:
    explicit TStatusView(QWidget* parent = nullptr);

    // The widths of an empty list: "SN" narrow, "Status" wide enough for its longest word
    // ("changed since finish"), "File Name" the rest of the view.
    void ResetColumns();
    // "File Name" takes the width the other two columns leave, and never less than 450.
    void FillWithFileName();

signals:
    // Emitted after the view has handled the press, so the selection already includes a
    // row that was just right-clicked.
    void MousePressed(Qt::MouseButton button, const QPoint& globalPos);

protected:
    void mousePressEvent(QMouseEvent* event) override;
    // The "File Name" column grows with the view, so a wider window shows longer paths,
    // and gives way when the view narrows or a scroll bar comes.
    void resizeEvent(QResizeEvent* event) override;
    void updateGeometries() override;
};
