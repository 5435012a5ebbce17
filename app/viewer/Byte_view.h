// The viewer's file view: a file's content as text or as hexadecimal rows, with the found
// ranges in red. It paints only the rows on screen, asking the row index and the marks for
// just those rows, so a file of any size opens and scrolls at once.
//
// A hexadecimal row reads: the offset of its first byte (8 hex digits), the byte values,
// and the same bytes as characters ('.' for those that are not printable ASCII).
// The text view wraps long lines at the view's width, with a wrap mark at the end of a
// wrapped row, or shows each line in one row with a horizontal scroll bar.
#pragma once

#include <QAbstractScrollArea>
#include <QString>

#include <cstdint>
#include <vector>

#include "Found_marks.h"
#include "Text_cells.h"
#include "Text_rows.h"
#include "Text_rows_builder.h"

// Characters of one row from `first` to `last`, both inclusive.
struct column_span {
    int first = 0;
    int last = 0;
    bool off = false;  // the place is switched off

    bool operator==(const column_span&) const = default;
};

class Byte_view : public QAbstractScrollArea {
    Q_OBJECT
public:
    static constexpr int hex_bytes_per_row = 20;
    static constexpr int hex_chars_per_byte = 3;  // two digits and a space
    static constexpr int hex_offset_columns = 10;  // eight digits and two spaces
    // Where the character column starts: after the offset, the digits and one space.
    static constexpr int hex_chars_column =
        hex_offset_columns + hex_bytes_per_row * hex_chars_per_byte + 1;
    // Rows of an unwrapped text view still end after this many bytes, so that painting one
    // row never decodes a whole huge line.
    static constexpr file_offset unwrapped_row_bytes = 4096;

    explicit Byte_view(QWidget* parent = nullptr);

    // Shows nothing.
    void Clear();
    // Shows `data` (not owned; it must outlive the view's content) as hexadecimal rows.
    void ShowHex(const char* data, file_offset length);
    // Shows text rows built over the same bytes; keeps the caret and the marks.
    void ShowText(const char* data, Text_rows rows);
    // Takes the rows `builder` has indexed since, keeping the rows on view; true once the
    // whole content is indexed.
    bool GrowText(Text_rows_builder& builder);
    void SetMarks(Found_marks marks);
    // The encoding the text view decodes rows in (the search's name for it; "" is UTF-8).
    void SetEncoding(std::string encoding) { encoding_ = std::move(encoding); }
    // Which places of the marks are switched off (see Found_marks::SetOff).
    void SetPlacesOff(std::vector<bool> off);
    const Found_marks& Marks() const { return marks_; }

    // How many bytes a text row holds before it wraps, for the view's current width.
    int WrapColumns() const;

    bool IsHex() const { return hex_; }
    file_offset RowCount() const;
    // The row's characters as drawn: "0A FF " for the hexadecimal view (the offset and
    // character columns are apart: HexOffsetText, HexCharText), the cells' glyphs for the
    // text view.
    QString RowText(file_offset row) const;
    QString HexOffsetText(file_offset row) const;
    QString HexCharText(file_offset row) const;
    // The marked characters of a row: in the hexadecimal view from the first digit of the
    // first marked byte to the second digit of the last one; in the text view the cells of
    // marked bytes. Spans of a place that is switched off say so; they are drawn outlined
    // and struck through instead of filled.
    std::vector<column_span> MarkedColumns(file_offset row) const;
    // The marked characters of a hexadecimal row's character column, counted from its start.
    std::vector<column_span> MarkedCharColumns(file_offset row) const;
    // True when a text row ends inside a line (it carries the wrap mark).
    bool RowWraps(file_offset row) const;
    file_offset RowOfOffset(file_offset offset) const;
    file_offset RowStart(file_offset row) const;

    // The byte the caret stands on (-1: none); moved by a click or by ShowPlace.
    file_offset CaretOffset() const { return caret_; }
    // Puts the caret on the first byte of `range` and scrolls it into view; with
    // `highlight`, `range` also becomes the highlighted current place.
    void ShowPlace(byte_range range, bool highlight = true);
    byte_range CurrentPlace() const { return current_; }
    // Makes the row holding `offset` the first one on view.
    void ScrollTo(file_offset offset);
    // Makes `row` the first one on view (kept within the rows there are).
    void ScrollToRow(file_offset row);

    file_offset FirstVisibleRow() const { return top_row_; }
    int VisibleRows() const;

signals:
    void CaretMoved(file_offset offset);
    // The width available to text rows has changed (the viewer wraps again).
    void WrapColumnsChanged();

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void wheelEvent(QWheelEvent* event) override;

private:
    // The bytes of a row, end exclusive.
    void RowBytes(file_offset row, file_offset& begin, file_offset& end) const;
    void MarkedCells(file_offset row, std::vector<text_cell>& cells, std::vector<bool>& marked,
                     std::vector<bool>& off) const;
    void PaintOffMark(QPainter& painter, int column, int width, int y) const;
    std::vector<column_span> ByteSpans(file_offset row, int width, int step) const;
    void PaintHexRow(QPainter& painter, file_offset row, int y) const;
    void PaintTextRow(QPainter& painter, file_offset row, int y) const;
    void PaintWrapMark(QPainter& painter, int column, int y) const;
    void PaintCellBox(QPainter& painter, int column, int width, int y, const QColor& colour,
                      bool filled) const;
    file_offset OffsetAt(QPoint point) const;
    void SetCaret(file_offset offset);
    void UpdateScrollRange();
    // The vertical scroll bar counts in steps of rows_per_step_ rows, so that a view of
    // more rows than an int holds still fits its range.
    void SyncScrollBar();
    file_offset LastTopRow() const;
    int ContentColumns() const;
    qreal CharWidth() const;
    int LineHeight() const;
    qreal ColumnX(int column) const;

    const char* data_ = nullptr;
    std::string encoding_;
    file_offset length_ = 0;
    bool hex_ = false;
    Text_rows text_rows_;
    Found_marks marks_;
    file_offset caret_ = -1;
    file_offset top_row_ = 0;       // the first row on view
    file_offset rows_per_step_ = 1;  // rows per step of the vertical scroll bar
    byte_range current_{-1, -1};
    int last_wrap_columns_ = 0;
    mutable std::vector<text_cell> cells_;  // scratch for painting one row
    mutable std::vector<byte_range> parts_;
    mutable std::vector<bool> parts_off_;
};
