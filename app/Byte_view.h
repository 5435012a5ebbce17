// The viewer's file view: a file's content as text or as hexadecimal rows, with the found
// ranges in red. It paints only the rows on screen, asking the row index and the marks for
// just those rows, so a file of any size opens and scrolls at once.
#pragma once

#include <QAbstractScrollArea>
#include <QString>

#include <cstdint>
#include <vector>

#include "Found_marks.h"
#include "Text_cells.h"
#include "Text_rows.h"

// Characters of one row from `first` to `last`, both inclusive.
struct column_span {
    int first = 0;
    int last = 0;

    bool operator==(const column_span&) const = default;
};

class Byte_view : public QAbstractScrollArea {
    Q_OBJECT
public:
    static constexpr int hex_bytes_per_row = 20;
    static constexpr int hex_chars_per_byte = 3;  // two digits and a space

    explicit Byte_view(QWidget* parent = nullptr);

    // Shows nothing.
    void Clear();
    // Shows `data` (not owned; it must outlive the view's content) as hexadecimal rows.
    void ShowHex(const char* data, int32_t length);
    // Shows text rows built over the same bytes.
    void ShowText(const char* data, Text_rows rows);
    void SetMarks(Found_marks marks);

    // How many bytes a text row holds before it wraps, for the view's current width.
    int WrapColumns() const;

    bool IsHex() const { return hex_; }
    int32_t RowCount() const;
    // The row's characters as drawn: "0A FF " for the hexadecimal view (the line break
    // between rows is not part of a row), the cells' glyphs for the text view.
    QString RowText(int32_t row) const;
    // The marked characters of a row: in the hexadecimal view from the first digit of the
    // first marked byte to the second digit of the last one; in the text view the cells of
    // marked bytes.
    std::vector<column_span> MarkedColumns(int32_t row) const;
    int32_t RowOfOffset(int32_t offset) const;

    int32_t FirstVisibleRow() const;
    int VisibleRows() const;

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

private:
    // The bytes of a row, end exclusive.
    void RowBytes(int32_t row, int32_t& begin, int32_t& end) const;
    void MarkedCells(int32_t row, std::vector<text_cell>& cells, std::vector<bool>& marked) const;
    void PaintHexRow(QPainter& painter, int32_t row, int y) const;
    void PaintTextRow(QPainter& painter, int32_t row, int y) const;
    void UpdateScrollRange();
    qreal CharWidth() const;
    int LineHeight() const;

    const char* data_ = nullptr;
    int32_t length_ = 0;
    bool hex_ = false;
    Text_rows text_rows_;
    Found_marks marks_;
    mutable std::vector<text_cell> cells_;  // scratch for painting one row
    mutable std::vector<byte_range> parts_;
};
