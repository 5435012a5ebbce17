/*
 * Draws a file's bytes as a scrolling grid of fixed-width columns: either hexadecimal rows of 20
 * bytes, or text rows taken from a Text_rows index. It maps rows, bytes and screen columns onto
 * each other. ShowHex, ShowText and GrowText set the data pointer, the length and the row source.
 * Every later query goes through RowBytes, so both layouts share the scrolling, mark and caret
 * code. Painting asks only the rows from top_row_ to the bottom of the viewport for their bytes,
 * decodes them into cells_, and lays the found marks, the current place and the caret over them.
 * The vertical position lives in top_row_, and the scroll bar follows it in steps of
 * rows_per_step_ rows; the horizontal scroll bar counts columns directly.
 */
#include "Byte_view.h"

#include <QFontMetricsF>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QScrollBar>
#include <QSignalBlocker>
#include <QWheelEvent>

#include <algorithm>

#include "Row_scrolling.h"

namespace {

// Pixels left free before column 0, and on each side when counting how many columns fit.
constexpr int margin = 4;
const QColor mark_text_colour(Qt::red);
const QColor mark_background(255, 228, 228);
const QColor current_background(255, 214, 140);  // the place F3 or the find box went to
const QColor placeholder_colour(Qt::darkGray);
const QColor caret_colour(Qt::blue);

// Indexed by a nibble (0 to 15) to give its upper-case digit.
const char hex_digits[] = "0123456789ABCDEF";

// One Unicode code point as a QString; a code point outside the Basic Multilingual Plane becomes a
// surrogate pair.
QString glyph_text(char32_t glyph) { return QString::fromUcs4(&glyph, 1); }

// True when the half-open byte ranges [range.begin, range.end) and [begin, end) share a byte. The
// cleared current place {-1, -1} overlaps no range of non-negative offsets.
bool overlaps(const byte_range& range, file_offset begin, file_offset end) {
    return range.begin < end && begin < range.end;
}

}  // namespace

Byte_view::Byte_view(QWidget* parent) : QAbstractScrollArea(parent) {
    PrepareRowView(*this);
    // The scroll bar moved by the user: its step becomes the first row on view.
    connect(verticalScrollBar(), &QScrollBar::valueChanged, this, [this](int value) {
        // Keeps top_row_ when the value is already the step holding it. With 3 rows per step and
        // top_row_ 7, a value of 2 leaves row 7 on top rather than snapping to row 6.
        if (file_offset(value) == top_row_ / rows_per_step_) return;  // set by SyncScrollBar
        // Multiplies the step back to rows. The cap matters because the last step may cover fewer
        // rows: with LastTopRow 7 and 3 rows per step the bar reaches 3, and 3 * 3 = 9 is cut to
        // 7.
        top_row_ = std::min(file_offset(value) * rows_per_step_, LastTopRow());
        viewport()->update();
    });
}

// Drops the content together with the marks, caret, current place and both scroll positions, so
// the next ShowHex or ShowText starts at the top.
void Byte_view::Clear() {
    data_ = nullptr;
    length_ = 0;
    hex_ = false;
    text_rows_ = Text_rows();
    marks_ = Found_marks();
    caret_ = -1;
    current_ = {-1, -1};
    top_row_ = 0;
    UpdateScrollRange();
    horizontalScrollBar()->setValue(0);
    viewport()->update();
}

// Switches to the hexadecimal layout without touching the marks, caret, current place or top_row_.
// UpdateScrollRange then clamps top_row_ to the new row count.
void Byte_view::ShowHex(const char* data, file_offset length) {
    data_ = data;
    length_ = length;
    hex_ = true;
    text_rows_ = Text_rows();
    UpdateScrollRange();
    viewport()->update();
}

// length_ comes from the rows, so it covers only the bytes indexed so far; GrowText extends it
// later.
void Byte_view::ShowText(const char* data, Text_rows rows) {
    data_ = data;
    text_rows_ = std::move(rows);
    length_ = text_rows_.IndexedBytes();
    hex_ = false;
    UpdateScrollRange();
    viewport()->update();
}

// top_row_ is left alone, so the rows on view stay put while indexing goes on. The scroll range
// and a repaint are only needed when the row count changed.
bool Byte_view::GrowText(Text_rows_builder& builder) {
    const file_offset rows_before = text_rows_.RowCount();
    const bool finished = builder.CatchUp(text_rows_);
    length_ = text_rows_.IndexedBytes();
    if (text_rows_.RowCount() != rows_before) {
        UpdateScrollRange();
        viewport()->update();
    }
    return finished;
}

void Byte_view::SetMarks(Found_marks marks) {
    marks_ = std::move(marks);
    viewport()->update();
}

void Byte_view::SetPlacesOff(std::vector<bool> off) {
    marks_.SetOff(std::move(off));
    viewport()->update();
}

// Fractional, so that cells placed by column stay exactly under the glyphs of a run.
qreal Byte_view::CharWidth() const {
    // At least 1, so the divisions by it in WrapColumns, OffsetAt and UpdateScrollRange never
    // divide by zero.
    return std::max<qreal>(1, QFontMetricsF(font()).horizontalAdvance(QLatin1Char('0')));
}
// At least 1, because VisibleRows and OffsetAt divide by it.
int Byte_view::LineHeight() const { return std::max(1, fontMetrics().lineSpacing()); }

// Pixel x of a column's left edge. Columns count from the offset column in the hexadecimal view,
// or from the first cell in the text view. The horizontal scroll bar value is the first column
// shown.
qreal Byte_view::ColumnX(int column) const {
    return margin + qreal(column - horizontalScrollBar()->value()) * CharWidth();
}

// Example: a widget 800 pixels wide with a 1-pixel frame, a 16-pixel scroll bar and glyphs 8
// pixels wide gives (800 - 2 - 16 - 8) / 8 = 96 columns, or 95 after the wrap mark. The result is
// never below 16.
int Byte_view::WrapColumns() const {
    // Measured from the widget rather than the viewport, which has no size before the
    // first showing; one column stays free for the wrap mark.
    const int usable = width() - 2 * frameWidth() - verticalScrollBar()->sizeHint().width() -
                       2 * margin;
    return std::max(16, int(usable / CharWidth()) - 1);
}

file_offset Byte_view::RowCount() const {
    // Rounded up so that a final partial row counts: 45 bytes give 3 rows, and the last one holds
    // 5 bytes.
    if (hex_) return (length_ + hex_bytes_per_row - 1) / hex_bytes_per_row;
    return text_rows_.RowCount();
}

void Byte_view::RowBytes(file_offset row, file_offset& begin, file_offset& end) const {
    if (hex_) {
        begin = row * hex_bytes_per_row;
        end = std::min(begin + hex_bytes_per_row, length_);
    } else {
        begin = text_rows_.RowStart(row);
        end = text_rows_.NextRowEnd(begin);
    }
}

file_offset Byte_view::RowOfOffset(file_offset offset) const {
    // In hex the row is the offset divided by 20, so offset 45 lies in row 2.
    return hex_ ? offset / hex_bytes_per_row : text_rows_.RowOf(offset);
}

file_offset Byte_view::RowStart(file_offset row) const {
    file_offset begin = 0, end = 0;
    RowBytes(row, begin, end);
    return begin;
}

// Hexadecimal rows never wrap.
bool Byte_view::RowWraps(file_offset row) const { return !hex_ && text_rows_.Wraps(row); }

QString Byte_view::RowText(file_offset row) const {
    // A row out of range gives an empty string, so nothing is read past the data.
    if (row < 0 || row >= RowCount()) return {};
    file_offset begin = 0, end = 0;
    RowBytes(row, begin, end);
    QString text;
    if (hex_) {
        // Every byte takes three characters, its two digits and a space. Character j of the string
        // therefore sits at column j of the digit area.
        text.reserve((end - begin) * hex_chars_per_byte);
        for (file_offset k = begin; k < end; ++k) {
            const auto byte = static_cast<unsigned char>(data_[k]);
            text += QLatin1Char(hex_digits[byte >> 4]);
            text += QLatin1Char(hex_digits[byte & 0x0F]);
            text += QLatin1Char(' ');
        }
        return text;
    }
    // Decodes into the shared scratch vector cells_, which OffsetAt, ShowPlace and painting also
    // overwrite.
    DecodeRow(data_, begin, end, cells_, encoding_);
    for (const text_cell& cell : cells_) text += glyph_text(cell.glyph);
    return text;
}

QString Byte_view::HexOffsetText(file_offset row) const {
    if (!hex_ || row < 0 || row >= RowCount()) return {};
    // The row's first offset as eight upper-case hex digits. Row 3 starts at byte 60, shown as
    // 0000003C.
    return QStringLiteral("%1").arg(uint32_t(row) * hex_bytes_per_row, 8, 16, QLatin1Char('0'))
        .toUpper();
}

QString Byte_view::HexCharText(file_offset row) const {
    if (!hex_ || row < 0 || row >= RowCount()) return {};
    file_offset begin = 0, end = 0;
    RowBytes(row, begin, end);
    QString text;
    for (file_offset k = begin; k < end; ++k) {
        const auto byte = static_cast<unsigned char>(data_[k]);
        // Only printable ASCII, 0x20 to 0x7E, shows as itself; either way each byte takes one
        // column.
        text += byte >= 0x20 && byte < 0x7F ? QLatin1Char(char(byte)) : QLatin1Char('.');
    }
    return text;
}

// Decodes the row into cells and flags each cell that shares a byte with a mark part, and whether
// that part is switched off. The index into parts_ only moves forward, so parts are expected in
// ascending order. A cell [5,7) checked against parts [1,3) and [6,9) skips the first part and is
// marked by the second.
void Byte_view::MarkedCells(file_offset row, std::vector<text_cell>& cells, std::vector<bool>& marked,
                            std::vector<bool>& off) const {
    file_offset begin = 0, end = 0;
    RowBytes(row, begin, end);
    DecodeRow(data_, begin, end, cells, encoding_);
    parts_.clear();
    parts_off_.clear();
    marks_.PartsIn(begin, end, parts_, &parts_off_);
    // Sized to the cells, so callers index all three vectors with the same cell number.
    marked.assign(cells.size(), false);
    off.assign(cells.size(), false);
    size_t part = 0;
    for (size_t i = 0; i < cells.size(); ++i) {
        while (part < parts_.size() && parts_[part].end <= cells[i].begin) ++part;
        marked[i] = part < parts_.size() && parts_[part].begin < cells[i].end;
        off[i] = marked[i] && parts_off_[part];
    }
}

// The marked bytes of a hexadecimal row as column spans, each byte `step` columns apart
// and `width` columns wide.
std::vector<column_span> Byte_view::ByteSpans(file_offset row, int width, int step) const {
    std::vector<column_span> spans;
    if (!hex_ || row < 0 || row >= RowCount()) return spans;
    file_offset begin = 0, end = 0;
    RowBytes(row, begin, end);
    parts_.clear();
    parts_off_.clear();
    marks_.PartsIn(begin, end, parts_, &parts_off_);
    // Columns count from the first column of the area. With step 3 and width 2, bytes 2 to 4 of
    // the row give columns 6 (first digit of byte 2) to 4 * 3 + 2 - 1 = 13 (second digit of byte
    // 4). The spaces between the marked bytes are covered, but not the space after the last one.
    for (size_t k = 0; k < parts_.size(); ++k)
        // Both ends lie within one row, so the columns fit an int.
        spans.push_back({int((parts_[k].begin - begin) * step), int((parts_[k].end - 1 - begin) * step + width - 1),
                         parts_off_[k]});
    return spans;
}

std::vector<column_span> Byte_view::MarkedColumns(file_offset row) const {
    // Hexadecimal spans cover the digits and count from the start of the digit area, not from the
    // offset column.
    if (hex_) return ByteSpans(row, 2, hex_chars_per_byte);
    std::vector<column_span> spans;
    if (row < 0 || row >= RowCount()) return spans;
    std::vector<bool> marked, off;
    MarkedCells(row, cells_, marked, off);
    // Neighbouring marked cells with the same off state join one span. A change of off state
    // starts a new span even where there is no gap.
    for (int i = 0; i < int(marked.size()); ++i) {
        if (!marked[i]) continue;
        if (!spans.empty() && spans.back().last == i - 1 && spans.back().off == off[i]) spans.back().last = i;
        else spans.push_back({i, i, off[i]});
    }
    return spans;
}

std::vector<column_span> Byte_view::MarkedCharColumns(file_offset row) const {
    // Each byte is one character, so a byte's span is just its own column.
    return ByteSpans(row, 1, 1);
}

// Counts only rows that fit whole, and is at least 1 even in a viewport shorter than one line.
int Byte_view::VisibleRows() const { return std::max(1, viewport()->height() / LineHeight()); }

// The highest top row that still fills the viewport, or 0 when everything fits.
file_offset Byte_view::LastTopRow() const { return std::max<file_offset>(0, RowCount() - VisibleRows()); }

// Scrolling done in code comes through here, which clamps the row and keeps the scroll bar in
// step.
void Byte_view::ScrollToRow(file_offset row) {
    top_row_ = std::clamp<file_offset>(row, 0, LastTopRow());
    SyncScrollBar();
    viewport()->update();
}

void Byte_view::SyncScrollBar() {
    // At most 2^30 bar steps, well inside an int.
    constexpr file_offset bar_steps = file_offset{1} << 30;
    const file_offset last = LastTopRow();
    // Rows per bar step, rounded up. With 3,000,000,000 rows to scroll, 3 rows per step give
    // 1,000,000,000 steps.
    rows_per_step_ = std::max<file_offset>(1, (last + bar_steps - 1) / bar_steps);
    top_row_ = std::min(top_row_, last);
    QScrollBar* bar = verticalScrollBar();
    // Blocks valueChanged while the bar is set, so the handler in the constructor cannot turn the
    // rounded step back into rows.
    const QSignalBlocker quiet(bar);
    bar->setRange(0, int((last + rows_per_step_ - 1) / rows_per_step_));
    // The page step is also counted in bar steps, and is at least one step.
    bar->setPageStep(std::max(1, int(VisibleRows() / rows_per_step_)));
    bar->setSingleStep(1);
    bar->setValue(int(top_row_ / rows_per_step_));
}

// The widest row in columns: a hexadecimal row's fixed layout, or the longest text row
// (in bytes, which is never fewer than its cells) plus the wrap mark.
int Byte_view::ContentColumns() const {
    // Offset columns, digits, a space and one character per byte: 10 + 60 + 1 + 20 = 91 columns.
    if (hex_) return hex_chars_column + hex_bytes_per_row;
    return text_rows_.LongestRow() + 1;
}

void Byte_view::UpdateScrollRange() {
    SyncScrollBar();

    QScrollBar* across = horizontalScrollBar();
    const int visible_columns =
        std::max(1, int((viewport()->width() - 2 * margin) / CharWidth()));
    // Without data the bar has no range, so no sideways scroll is left after Clear.
    across->setRange(0, data_ ? std::max(0, ContentColumns() - visible_columns) : 0);
    across->setPageStep(visible_columns);
    across->setSingleStep(1);
}

// The scroll ranges depend on the viewport size. WrapColumnsChanged fires only when the wrap width
// in whole columns changes, not on every pixel of a drag.
void Byte_view::resizeEvent(QResizeEvent* event) {
    QAbstractScrollArea::resizeEvent(event);
    UpdateScrollRange();
    const int columns = WrapColumns();
    if (columns != last_wrap_columns_) {
        last_wrap_columns_ = columns;
        emit WrapColumnsChanged();
    }
}

void Byte_view::keyPressEvent(QKeyEvent* event) {
    QScrollBar* across = horizontalScrollBar();
    const file_offset page = VisibleRows();
    switch (event->key()) {
    // ScrollToRow clamps, so Up at the top and Down at the bottom do nothing.
    case Qt::Key_Down: ScrollToRow(top_row_ + 1); break;
    case Qt::Key_Up: ScrollToRow(top_row_ - 1); break;
    case Qt::Key_Right: across->triggerAction(QAbstractSlider::SliderSingleStepAdd); break;
    case Qt::Key_Left: across->triggerAction(QAbstractSlider::SliderSingleStepSub); break;
    case Qt::Key_PageDown: ScrollToRow(top_row_ + page); break;
    case Qt::Key_PageUp: ScrollToRow(top_row_ - page); break;
    // With Ctrl the caret goes to the first or last byte too, as in any editor.
    case Qt::Key_Home:
        ScrollToRow(0);
        // The length check keeps the caret off empty content, where there is no byte.
        if (event->modifiers() & Qt::ControlModifier && length_ > 0) SetCaret(0);
        break;
    case Qt::Key_End:
        ScrollToRow(LastTopRow());
        if (event->modifiers() & Qt::ControlModifier && length_ > 0) SetCaret(length_ - 1);
        break;
    // Keys not handled here go on to the base class.
    default: QAbstractScrollArea::keyPressEvent(event); return;
    }
}

// Three rows per notch, counted in rows rather than scroll bar steps.
void Byte_view::wheelEvent(QWheelEvent* event) {
    // angleDelta counts eighths of a degree; a usual notch is 15 degrees, or 120 units.
    const int notches_eighths = event->angleDelta().y();
    // A purely horizontal wheel leaves y at 0 and is left to the base class.
    if (notches_eighths == 0) return QAbstractScrollArea::wheelEvent(event);
    // Rows = units * 3 / 120. One notch away from the user (120) moves 3 rows up; two notches
    // toward the user (-240) move 6 rows down.
    ScrollToRow(top_row_ - file_offset(notches_eighths) * 3 / 120);
    event->accept();
}

// ---- The caret and the current place --------------------------------------------------

// The byte under a point of the viewport, or -1 where there is none.
file_offset Byte_view::OffsetAt(QPoint point) const {
    // The row comes from the pixel height. A row past the end, or no data, gives -1.
    const file_offset row = FirstVisibleRow() + point.y() / LineHeight();
    if (!data_ || row < 0 || row >= RowCount()) return -1;
    // The column under x, plus the columns scrolled off to the left.
    const int column =
        int((point.x() - margin) / CharWidth()) + horizontalScrollBar()->value();
    file_offset begin = 0, end = 0;
    RowBytes(row, begin, end);
    // An empty row has no byte to point at.
    if (begin >= end) return -1;
    if (hex_) {
        // Columns from 71 on are the character area, one per byte. Any column left of it falls
        // into a three-column digit group: column 16 gives (16 - 10) / 3 = byte 2, and a click in
        // the offset columns clamps to byte 0.
        const int byte = column >= hex_chars_column ? column - hex_chars_column
                                                    : (column - hex_offset_columns) / hex_chars_per_byte;
        // Clamped to the row, so a click after the end of a short last row lands on its last byte.
        return begin + std::clamp<file_offset>(byte, 0, end - begin - 1);
    }
    DecodeRow(data_, begin, end, cells_, encoding_);
    // Each text cell takes one column, so the column indexes cells_ directly. A click past the
    // row's end takes its last cell, and a click left of the margin takes its first.
    return cells_[std::clamp<size_t>(std::max(column, 0), 0, cells_.size() - 1)].begin;
}

void Byte_view::mousePressEvent(QMouseEvent* event) {
    const file_offset offset = OffsetAt(event->position().toPoint());
    if (offset >= 0) SetCaret(offset);
    // Passed on after the caret moves, so the base class still handles the press.
    QAbstractScrollArea::mousePressEvent(event);
}

// Emits CaretMoved on every call, even when the offset is unchanged.
void Byte_view::SetCaret(file_offset offset) {
    caret_ = offset;
    viewport()->update();
    emit CaretMoved(offset);
}

void Byte_view::ScrollTo(file_offset offset) { ScrollToRow(RowOfOffset(offset)); }

void Byte_view::ShowPlace(byte_range range, bool highlight) {
    // Offsets outside the content are ignored. The max lets offset 0 through when the content is
    // empty.
    if (!data_ || range.begin < 0 || range.begin >= std::max<file_offset>(length_, 1)) return;
    if (highlight) current_ = range;
    const file_offset row = RowOfOffset(range.begin);
    // A place outside the rows on view is scrolled to about a third of the way down, so some rows
    // before it stay visible. Near the start ScrollToRow clamps: row 2 with 30 visible rows asks
    // for row -8 and gets row 0.
    if (row < top_row_ || row >= top_row_ + VisibleRows()) ScrollToRow(row - VisibleRows() / 3);
    // Bring the place's column into view in a view wider than the window.
    int column = 0;
    if (hex_) {
        // Counted from the left edge of the offset area: byte 5 of a row is at 10 + 5 * 3 = 25.
        column = hex_offset_columns + (range.begin - RowStart(row)) * hex_chars_per_byte;
    } else {
        // The number of cells decoded from the row start up to the place is the place's column.
        DecodeRow(data_, RowStart(row), range.begin, cells_, encoding_);
        column = int(cells_.size());
    }
    QScrollBar* across = horizontalScrollBar();
    // The bar counts columns. A place off screen is put about a third into the page, and setValue
    // clamps the value to the range.
    if (column < across->value() || column >= across->value() + across->pageStep())
        across->setValue(column - across->pageStep() / 3);
    SetCaret(range.begin);
}

// ---- Painting ----------------------------------------------------------------------------

void Byte_view::paintEvent(QPaintEvent*) {
    // Nothing is drawn before ShowHex or ShowText, or after Clear.
    if (!data_) return;
    QPainter painter(viewport());
    painter.setFont(font());
    const int line_height = LineHeight();
    const file_offset first = FirstVisibleRow();
    // One row more than fits, so a partly visible last row is drawn too.
    const file_offset last = std::min(RowCount(), first + VisibleRows() + 1);
    for (file_offset row = first; row < last; ++row) {
        const int y = (row - first) * line_height;
        if (hex_) PaintHexRow(painter, row, y);
        else PaintTextRow(painter, row, y);
    }
}

void Byte_view::PaintCellBox(QPainter& painter, int column, int width, int y,
                             const QColor& colour, bool filled) const {
    // Boxes span whole columns at fractional x, matching where the glyphs of a run fall.
    const QRectF box(ColumnX(column), y, width * CharWidth(), LineHeight());
    if (filled) {
        painter.fillRect(box, colour);
    } else {
        painter.setPen(colour);
        // Shrunk by one pixel at the right and bottom, so the one-pixel outline ends on the box's
        // last pixel instead of one past it, where the next cell begins.
        painter.drawRect(box.adjusted(0, 0, -1, -1));
    }
}

// A place that is switched off: outlined in the mark colour and struck through, so it
// stands apart from the filled places that finishing changes.
void Byte_view::PaintOffMark(QPainter& painter, int column, int width, int y) const {
    PaintCellBox(painter, column, width, y, mark_text_colour, false);
    // A line through the middle of the row height, across all `width` columns.
    const qreal middle = y + LineHeight() / 2.0;
    painter.setPen(QPen(mark_text_colour, 1));
    painter.drawLine(QPointF(ColumnX(column), middle), QPointF(ColumnX(column + width), middle));
}

// A small hooked arrow after the last cell of a wrapped row.
void Byte_view::PaintWrapMark(QPainter& painter, int column, int y) const {
    const qreal x = ColumnX(column);
    const qreal w = CharWidth();
    const qreal h = LineHeight();
    painter.setPen(QPen(placeholder_colour, 1));
    // Points as fractions of one cell: a stem down the right part of the cell, a foot running left
    // at about two thirds of the height, and two short strokes back from the tip that form the
    // arrow head.
    const QPointF top(x + w * 0.75, y + h * 0.25);
    const QPointF corner(x + w * 0.75, y + h * 0.65);
    const QPointF tip(x + w * 0.2, y + h * 0.65);
    painter.drawLine(top, corner);
    painter.drawLine(corner, tip);
    painter.drawLine(tip, tip + QPointF(w * 0.25, -h * 0.15));
    painter.drawLine(tip, tip + QPointF(w * 0.25, h * 0.15));
}

void Byte_view::PaintHexRow(QPainter& painter, file_offset row, int y) const {
    const qreal baseline = y + fontMetrics().ascent();
    file_offset begin = 0, end = 0;
    RowBytes(row, begin, end);
    const QColor text_colour = palette().color(QPalette::Text);

    painter.setPen(placeholder_colour);
    // The offset is drawn in grey at column 0, ahead of both areas.
    painter.drawText(QPointF(ColumnX(0), baseline), HexOffsetText(row));

    // The digits and the characters, each with its marks drawn over a plain run.
    auto draw_area = [&](const QString& text, int first_column, int width, int step) {
        // The current place's bytes in this row get one filled box. `to` is the last byte, so (to
        // - from) * step + width reaches its last digit: bytes 3 to 5 in the digit area give
        // column 10 + 9 = 19, 8 columns wide.
        if (overlaps(current_, begin, end)) {
            const int from = std::max(current_.begin, begin) - begin;
            const int to = std::min(current_.end, end) - 1 - begin;
            PaintCellBox(painter, first_column + from * step, (to - from) * step + width, y,
                         current_background, true);
        }
        // Text between spans is drawn plain, so each character is drawn once, in its own colour.
        int plain_from = 0;
        auto draw = [&](int from, int count, const QColor& colour) {
            painter.setPen(colour);
            painter.drawText(QPointF(ColumnX(first_column + from), baseline), text.mid(from, count));
        };
        for (const column_span& span : ByteSpans(row, width, step)) {
            const int count = span.last - span.first + 1;
            draw(plain_from, span.first - plain_from, text_colour);
            if (span.off)
                PaintOffMark(painter, first_column + span.first, count, y);
            else if (!overlaps(current_, begin + span.first / step, begin + span.last / step + 1))
                PaintCellBox(painter, first_column + span.first, count, y, mark_background, true);
            draw(span.first, count, span.off ? placeholder_colour : mark_text_colour);
            plain_from = span.last + 1;
        }
        draw(plain_from, int(text.size()) - plain_from, text_colour);
        // The caret outline is drawn last, above the fills and text, over the caret byte's two
        // digits or its one character.
        if (caret_ >= begin && caret_ < end)
            PaintCellBox(painter, first_column + (caret_ - begin) * step, width, y, caret_colour,
                         false);
    };
    // Digit area from column 10, two digits every three columns; character area from column 71,
    // one character per byte.
    draw_area(RowText(row), hex_offset_columns, 2, hex_chars_per_byte);
    draw_area(HexCharText(row), hex_chars_column, 1, 1);
}

void Byte_view::PaintTextRow(QPainter& painter, file_offset row, int y) const {
    const qreal baseline = y + fontMetrics().ascent();
    std::vector<bool> marked, off;
    // MarkedCells refills cells_, which the loop below reads.
    MarkedCells(row, cells_, marked, off);
    const QColor text_colour = palette().color(QPalette::Text);
    const QFontMetrics metrics = fontMetrics();
    const auto* bytes = reinterpret_cast<const unsigned char*>(data_);

    // Printable ASCII cells of one colour are drawn as one run; any other cell alone, at
    // its own place in the grid, since its glyph may come from a font of another width.
    size_t i = std::min<size_t>(horizontalScrollBar()->value(), cells_.size());
    // Starts at the first cell on view, the horizontal scroll value, since each cell takes one
    // column. Cells scrolled off to the left are not drawn.
    while (i < cells_.size()) {
        const bool is_marked = marked[i];
        const text_cell& cell = cells_[i];
        const bool is_current = overlaps(current_, cell.begin, cell.end);
        size_t run_end = i + 1;
        // A placeholder cell whose glyph the font lacks is drawn with FallbackGlyph of its first
        // byte instead.
        const bool shown_as_is = cell.kind != text_cell::placeholder || metrics.inFontUcs4(cell.glyph);
        QString run = glyph_text(shown_as_is ? cell.glyph : FallbackGlyph(bytes[cell.begin], cell.glyph));
        // Only a plain ASCII cell outside the current place starts a run. The run takes in
        // following cells with the same marked and off state, so each run needs one pen and one
        // background.
        if (cell.kind == text_cell::plain && cell.glyph < 0x80 && !is_current) {
            while (run_end < cells_.size() && marked[run_end] == is_marked && off[run_end] == off[i] &&
                   cells_[run_end].kind == text_cell::plain && cells_[run_end].glyph < 0x80 &&
                   !overlaps(current_, cells_[run_end].begin, cells_[run_end].end)) {
                run += QLatin1Char(char(cells_[run_end].glyph));
                ++run_end;
            }
        }
        const int count = int(run_end - i);
        // The current place is filled first. An off mark may still be drawn over it, but a pink
        // fill never is.
        if (is_current) PaintCellBox(painter, int(i), count, y, current_background, true);
        if (off[i]) PaintOffMark(painter, int(i), count, y);
        else if (is_marked && !is_current) PaintCellBox(painter, int(i), count, y, mark_background, true);
        // A line-break cell takes a column and its background but draws no glyph.
        if (cell.kind != text_cell::line_break) {
            painter.setPen(off[i] ? placeholder_colour
                           : is_marked ? mark_text_colour
                                     : cell.kind == text_cell::placeholder ? placeholder_colour
                                                                           : text_colour);
            painter.drawText(QPointF(ColumnX(int(i)), baseline), run);
        }
        i = run_end;
    }
    // Goes over all cells, including those scrolled off. A caret inside a multi-byte cell outlines
    // that whole cell.
    for (size_t k = 0; k < cells_.size(); ++k)
        if (caret_ >= cells_[k].begin && caret_ < cells_[k].end)
            PaintCellBox(painter, int(k), 1, y, caret_colour, false);
    // The wrap mark goes in the column after the last cell, the one WrapColumns keeps free.
    if (text_rows_.Wraps(row)) PaintWrapMark(painter, int(cells_.size()), y);
}
