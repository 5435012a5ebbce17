// The viewer's Changes view: what finishing will do to the shown file. A text file shows
// as a unified diff (line numbers of both sides, removed lines red, added lines green,
// zero bytes as a marked symbol); a binary file as its changed regions in hexadecimal
// rows, input beside output, the changed bytes marked. The rows are built on a worker
// thread and only the rows on screen are painted, so a large file never holds up the
// window.
#pragma once

#include <QAbstractScrollArea>
#include <QString>

#include <atomic>
#include <cstdint>
#include <memory>
#include <thread>
#include <vector>

#include "Diff_rows.h"
#include "Text_cells.h"
#include "pack.h"

class Changes_view : public QAbstractScrollArea {
    Q_OBJECT
public:
    explicit Changes_view(QWidget* parent = nullptr);
    ~Changes_view() override;

    // Builds the rows of `entry` (copied; the content its buffer holds must stay alive
    // until Clear or the next Show) as hexadecimal pairs when `hex`, else as a diff. Until
    // they are ready the view says it is working. Showing the same entry again with the
    // same places on keeps the rows.
    void Show(const _pack& entry, bool hex);
    // Shows nothing; a build still running is stopped.
    void Clear();

    bool IsReady() const { return ready_; }
    const diff_rows& Rows() const { return rows_; }
    int64_t RowCount() const { return int64_t(rows_.rows.size()); }
    // The row's characters as drawn: "  12     - text" for a text row, "OFFSET  HEX | OFFSET
    // HEX" for a hexadecimal pair, the heading for a hunk's first row.
    QString RowText(int64_t row) const;
    // A one-line account of the changes, for the viewer's status.
    QString Summary() const;
    // Long text rows wrap at the view's width, continuing below their line's text, instead
    // of running off to the right (hexadecimal pairs have a fixed width and never wrap).
    void SetWrap(bool wrap);
    bool Wraps() const { return wrap_; }
    // The lines the rows take on screen: one per row, more where a row wraps.
    int64_t LineCount() const;

signals:
    // The rows of the last Show are ready.
    void Built();

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

private:
    void StopWorker();
    void Adopt(diff_rows rows, uint64_t generation);
    void UpdateScrollRange();
    int NumberColumns() const;
    // Where a row's text begins: after the line numbers and the +/- mark, or after nothing.
    int TextColumn(const diff_row& row) const;
    QString HexSide(int64_t begin, int64_t end, const char* data, int64_t offset) const;
    // Line `part` of a text row: its numbers on the first, its cells from part * columns.
    void PaintTextRow(QPainter& painter, int64_t index, int part, int y) const;
    void PaintHexRow(QPainter& painter, int64_t index, int y) const;
    // The cells from `first_cell` (below `last_cell`) of the bytes, from `column` on.
    void PaintCells(QPainter& painter, const char* data, int64_t begin, int64_t end, size_t first_cell,
                    size_t last_cell, int column, int y, const QColor& text_colour) const;
    // Counts again the lines each row takes while wrapping.
    void Reflow();
    // How many cells of a text row go on one line while wrapping.
    int WrapCells(const diff_row& row) const;
    int VisibleColumns() const;
    qreal CharWidth() const;
    int LineHeight() const;
    qreal ColumnX(int column) const;
    int VisibleRows() const;

    diff_rows rows_;
    bool ready_ = false;
    bool shown_ = false;  // Show was called since the last Clear
    // What the rows were built from: the entry, the kind of rows and the places off.
    const _pack* source_ = nullptr;
    // The encoding the shown entry's rows are decoded in ("" for UTF-8).
    const std::string& ShownEncoding() const;
    bool source_hex_ = false;
    std::vector<file_offset> source_off_;
    uint64_t generation_ = 0;
    std::thread worker_;
    std::shared_ptr<std::atomic<bool>> stop_;
    int widest_row_ = 0;  // in columns, for the horizontal scroll bar
    bool wrap_ = false;
    // While wrapping text rows: the first line of each row, and the number of lines last.
    std::vector<int64_t> line_starts_;
    int reflowed_columns_ = 0;  // the width line_starts_ was counted for
    mutable std::vector<text_cell> cells_;  // scratch for painting one row
};
