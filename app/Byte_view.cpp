/*
 * Draws a borrowed byte buffer in a scroll area, either as hexadecimal rows of hex_bytes_per_row
 * bytes or as text rows given by a Text_rows index, with ranges from Found_marks highlighted in
 * red. The vertical scroll bar's value is the first row shown, so paintEvent only visits the rows
 * from there to one past the visible count. ShowHex and ShowText both start with Clear, which
 * drops the marks, so SetMarks must be called after them. RowBytes maps a row to its byte range in
 * either mode, and text rows are decoded into cells by DecodeRow into the scratch vectors shared
 * by painting and the queries.
 */
#include "Byte_view.h"

#include <QFontDatabase>
#include <QFontMetricsF>
#include <QKeyEvent>
#include <QPainter>
#include <QScrollBar>

#include <algorithm>

namespace {

// The left inset in pixels of every row; WrapColumns subtracts it on both sides.
constexpr int margin = 4;
const QColor mark_text_colour(Qt::red);
const QColor mark_background(255, 228, 228);
const QColor placeholder_colour(Qt::darkGray);
// Drawn for a placeholder whose own symbol the font lacks.
constexpr char32_t fallback_placeholder = U'\u00B7';

const char hex_digits[] = "0123456789ABCDEF";

// A single code point as a QString; fromUcs4 yields a surrogate pair for code points above U+FFFF.
QString glyph_text(char32_t glyph) { return QString::fromUcs4(&glyph, 1); }

}  // namespace

Byte_view::Byte_view(QWidget* parent) : QAbstractScrollArea(parent) {
    // A fixed-pitch font gives every column the same CharWidth. The pixel size keeps the line
    // height independent of the system point size.
    QFont font = QFontDatabase::systemFont(QFontDatabase::FixedFont);
    font.setPixelSize(13);
    font.setStyleHint(QFont::TypeWriter);
    setFont(font);
    // The scroll bar is always shown so the viewport width does not jump, which WrapColumns relies
    // on when it subtracts the bar's width.
    setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    // Rows are either wrapped or of fixed width, so no horizontal scrolling is needed.
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setFocusPolicy(Qt::StrongFocus);
    viewport()->setAutoFillBackground(true);
    viewport()->setBackgroundRole(QPalette::Base);
    // Scrolling only changes which rows paintEvent picks, so every value change repaints;
    // qOverload selects the argument-less update.
    connect(verticalScrollBar(), &QScrollBar::valueChanged, viewport(),
            qOverload<>(&QWidget::update));
}

void Byte_view::Clear() {
    data_ = nullptr;
    length_ = 0;
    hex_ = false;
    text_rows_ = Text_rows();
    marks_ = Found_marks();
    UpdateScrollRange();
    // Reset to the top so new content starts at its first row.
    verticalScrollBar()->setValue(0);
    viewport()->update();
}

void Byte_view::ShowHex(const char* data, int32_t length) {
    Clear();
    data_ = data;
    length_ = length;
    hex_ = true;
    // Clear computed the range for empty content, so it is recomputed once the new length is set.
    UpdateScrollRange();
}

void Byte_view::ShowText(const char* data, Text_rows rows) {
    Clear();
    data_ = data;
    text_rows_ = std::move(rows);
    // In text mode the length is the number of bytes the row index covers.
    length_ = text_rows_.IndexedBytes();
    UpdateScrollRange();
}

void Byte_view::SetMarks(Found_marks marks) {
    marks_ = std::move(marks);
    viewport()->update();
}

// Fractional, so that cells placed by column stay exactly under the glyphs of a run.
qreal Byte_view::CharWidth() const {
    // The minimum of 1 keeps the divisions in WrapColumns from dividing by zero.
    return std::max<qreal>(1, QFontMetricsF(font()).horizontalAdvance(QLatin1Char('0')));
}
int Byte_view::LineHeight() const { return std::max(1, fontMetrics().lineSpacing()); }

int Byte_view::WrapColumns() const {
    // Measured from the widget rather than the viewport, which has no size before the
    // first showing.
    const int usable = width() - 2 * frameWidth() - verticalScrollBar()->sizeHint().width() -
                       2 * margin;
    // For example, width 400, frame 1, bar 17 and margins 8 leave 373 pixels; at 7.8 pixels per
    // character that gives 47 columns, and never fewer than 16.
    return std::max(16, int(usable / CharWidth()));
}

int32_t Byte_view::RowCount() const {
    // A ceiling division done in 64 bits so lengths near the int32 limit do not overflow; 45 bytes
    // give (45+19)/20 = 3 rows.
    if (hex_) return int32_t((int64_t(length_) + hex_bytes_per_row - 1) / hex_bytes_per_row);
    return text_rows_.RowCount();
}

void Byte_view::RowBytes(int32_t row, int32_t& begin, int32_t& end) const {
    if (hex_) {
        begin = row * hex_bytes_per_row;
        // The last row may be short: with 45 bytes, row 2 covers 40 to 45.
        end = std::min(begin + hex_bytes_per_row, length_);
    } else {
        begin = text_rows_.RowStart(row);
        end = text_rows_.NextRowEnd(begin);
    }
}

int32_t Byte_view::RowOfOffset(int32_t offset) const {
    return hex_ ? offset / hex_bytes_per_row : text_rows_.RowOf(offset);
}

QString Byte_view::RowText(int32_t row) const {
    if (row < 0 || row >= RowCount()) return {};
    int32_t begin = 0, end = 0;
    RowBytes(row, begin, end);
    QString text;
    if (hex_) {
        text.reserve((end - begin) * hex_chars_per_byte);
        for (int32_t k = begin; k < end; ++k) {
            const auto byte = static_cast<unsigned char>(data_[k]);
            // The high nibble then the low one, so byte 0xFA becomes "FA ".
            text += QLatin1Char(hex_digits[byte >> 4]);
            text += QLatin1Char(hex_digits[byte & 0x0F]);
            text += QLatin1Char(' ');
        }
        return text;
    }
    // Decodes the row's bytes into cells_, each with a glyph and the byte span it came from.
    DecodeRow(data_, begin, end, cells_);
    for (const text_cell& cell : cells_) text += glyph_text(cell.glyph);
    return text;
}

void Byte_view::MarkedCells(int32_t row, std::vector<text_cell>& cells,
                            std::vector<bool>& marked) const {
    int32_t begin = 0, end = 0;
    RowBytes(row, begin, end);
    DecodeRow(data_, begin, end, cells);
    parts_.clear();
    marks_.PartsIn(begin, end, parts_);
    marked.assign(cells.size(), false);
    size_t part = 0;
    // A single forward pass over cells and mark parts, which assumes both come in ascending byte
    // order. A cell is marked when any part overlaps its byte span: part [5,8) marks cell [7,9)
    // but not cell [8,9).
    for (size_t i = 0; i < cells.size(); ++i) {
        while (part < parts_.size() && parts_[part].end <= cells[i].begin) ++part;
        marked[i] = part < parts_.size() && parts_[part].begin < cells[i].end;
    }
}

std::vector<column_span> Byte_view::MarkedColumns(int32_t row) const {
    std::vector<column_span> spans;
    if (row < 0 || row >= RowCount()) return spans;
    if (hex_) {
        int32_t begin = 0, end = 0;
        RowBytes(row, begin, end);
        parts_.clear();
        marks_.PartsIn(begin, end, parts_);
        for (const byte_range& part : parts_)
            spans.push_back({(part.begin - begin) * hex_chars_per_byte,
                             (part.end - 1 - begin) * hex_chars_per_byte + 1});
        return spans;
    }
    std::vector<bool> marked;
    MarkedCells(row, cells_, marked);
    for (int i = 0; i < int(marked.size()); ++i) {
        if (!marked[i]) continue;
        // Neighbouring marked cells join into one span, so marked cells 3, 4, 5 and 8 give {3,5}
        // and {8,8}.
        if (!spans.empty() && spans.back().last == i - 1) spans.back().last = i;
        else spans.push_back({i, i});
    }
    return spans;
}

// Always at least 1, even when the viewport is shorter than a line.
int Byte_view::VisibleRows() const { return std::max(1, viewport()->height() / LineHeight()); }

int32_t Byte_view::FirstVisibleRow() const { return verticalScrollBar()->value(); }

void Byte_view::UpdateScrollRange() {
    QScrollBar* bar = verticalScrollBar();
    const int visible = VisibleRows();
    // The maximum lets the last page fill the viewport: 100 rows with 30 visible give a range of 0
    // to 70.
    bar->setRange(0, std::max(0, RowCount() - visible));
    bar->setPageStep(visible);
    bar->setSingleStep(1);
}

void Byte_view::resizeEvent(QResizeEvent* event) {
    QAbstractScrollArea::resizeEvent(event);
    // The number of visible rows depends on the viewport height, so the range changes on every
    // resize.
    UpdateScrollRange();
}

void Byte_view::keyPressEvent(QKeyEvent* event) {
    QScrollBar* bar = verticalScrollBar();
    switch (event->key()) {
    case Qt::Key_Down: bar->triggerAction(QAbstractSlider::SliderSingleStepAdd); break;
    case Qt::Key_Up: bar->triggerAction(QAbstractSlider::SliderSingleStepSub); break;
    case Qt::Key_PageDown: bar->triggerAction(QAbstractSlider::SliderPageStepAdd); break;
    case Qt::Key_PageUp: bar->triggerAction(QAbstractSlider::SliderPageStepSub); break;
    case Qt::Key_Home: bar->triggerAction(QAbstractSlider::SliderToMinimum); break;
    case Qt::Key_End: bar->triggerAction(QAbstractSlider::SliderToMaximum); break;
    // Keys not handled here go to the base class; handled keys return without it.
    default: QAbstractScrollArea::keyPressEvent(event); return;
    }
}

void Byte_view::paintEvent(QPaintEvent*) {
    // With no data set there is nothing to draw beyond the auto-filled background.
    if (!data_) return;
    QPainter painter(viewport());
    painter.setFont(font());
    const int line_height = LineHeight();
    const int32_t first = FirstVisibleRow();
    // One row more than fits, so a partly visible last row is drawn too.
    const int32_t last = std::min(RowCount(), first + VisibleRows() + 1);
    for (int32_t row = first; row < last; ++row) {
        const int y = (row - first) * line_height;
        if (hex_) PaintHexRow(painter, row, y);
        else PaintTextRow(painter, row, y);
    }
}

void Byte_view::PaintHexRow(QPainter& painter, int32_t row, int y) const {
    const qreal char_width = CharWidth();
    const int line_height = LineHeight();
    // drawText positions text by its baseline, so the row top is moved down by the font's ascent.
    const qreal baseline = y + fontMetrics().ascent();
    const QString text = RowText(row);
    const QColor text_colour = palette().color(QPalette::Text);
    auto draw = [&](int first, int count, const QColor& colour) {
        painter.setPen(colour);
        painter.drawText(QPointF(margin + first * char_width, baseline), text.mid(first, count));
    };
    // Walks the spans left to right, drawing the plain text before each one, then the span's
    // background and red text; the spans must be ascending and must not overlap.
    int plain_from = 0;
    for (const column_span& span : MarkedColumns(row)) {
        const int count = span.last - span.first + 1;
        draw(plain_from, span.first - plain_from, text_colour);
        painter.fillRect(QRectF(margin + span.first * char_width, y, count * char_width, line_height),
                         mark_background);
        draw(span.first, count, mark_text_colour);
        plain_from = span.last + 1;
    }
    // The rest of the row after the last span, including the final space.
    draw(plain_from, int(text.size()) - plain_from, text_colour);
}

void Byte_view::PaintTextRow(QPainter& painter, int32_t row, int y) const {
    const qreal char_width = CharWidth();
    const int line_height = LineHeight();
    const qreal baseline = y + fontMetrics().ascent();
    std::vector<bool> marked;
    MarkedCells(row, cells_, marked);
    const QColor text_colour = palette().color(QPalette::Text);
    const QFontMetrics metrics = fontMetrics();

    // Printable ASCII cells of one colour are drawn as one run; any other cell alone, at
    // its own place in the grid, since its glyph may come from a font of another width.
    size_t i = 0;
    while (i < cells_.size()) {
        // The x position comes from the cell index, not from the measured text width, so each cell
        // sits in the column that MarkedColumns reports.
        const qreal x = margin + qreal(i) * char_width;
        const bool is_marked = marked[i];
        const text_cell& cell = cells_[i];
        size_t run_end = i + 1;
        // A placeholder whose glyph the font lacks is drawn as the fallback dot instead.
        QString run = glyph_text(cell.kind == text_cell::placeholder && !metrics.inFontUcs4(cell.glyph)
                                     ? fallback_placeholder
                                     : cell.glyph);
        // Only plain ASCII cells extend a run, and a run stops at the first change of mark state
        // or at a non-ASCII or non-plain cell.
        if (cell.kind == text_cell::plain && cell.glyph < 0x80) {
            while (run_end < cells_.size() && marked[run_end] == is_marked &&
                   cells_[run_end].kind == text_cell::plain && cells_[run_end].glyph < 0x80) {
                run += QLatin1Char(char(cells_[run_end].glyph));
                ++run_end;
            }
        }
        if (is_marked)
            painter.fillRect(QRectF(x, y, qreal(run_end - i) * char_width, line_height),
                             mark_background);
        // A line-break cell takes a column, and its background when marked, but draws no text.
        if (cell.kind != text_cell::line_break) {
            painter.setPen(is_marked ? mark_text_colour
                                     : cell.kind == text_cell::placeholder ? placeholder_colour
                                                                           : text_colour);
            painter.drawText(QPointF(x, baseline), run);
        }
        i = run_end;
    }
}
