/*
 * Shows how an entry's output differs from its input, as a scrolling list of rows. Text hunks
 * carry line numbers and -/+ marks; hexadecimal pairs put old bytes on the left and new bytes on
 * the right. Show builds the rows on a worker thread with build_diff_rows and hands them back
 * through the event loop to Adopt. generation_ and the shared stop flag let only the latest build
 * be taken and keep any thread from outliving the view. Adopt records the widest row and calls
 * Reflow, which, with wrapping on for text, spreads each row over one or more screen lines in
 * line_starts_. Painting maps the vertical scroll value, a screen line, back to a row and the part
 * of it, then draws numbers, marks and cells.
 */
#include "Changes_view.h"

#include <QFontMetricsF>
#include <QKeyEvent>
#include <QPainter>
#include <QScrollBar>

#include <algorithm>
#include <cstdint>

#include "Row_scrolling.h"

namespace {

constexpr int margin = 4;
const QColor header_background(225, 232, 245);
const QColor header_text(40, 60, 120);
const QColor removed_background(255, 228, 228);
const QColor added_background(222, 248, 222);
const QColor removed_text(170, 0, 0);
const QColor added_text(0, 110, 0);
const QColor zero_background(255, 200, 90);  // a zero byte, as Delete Fill writes them
const QColor number_colour(Qt::darkGray);

const char hex_digits[] = "0123456789ABCDEF";
constexpr int hex_offset_columns = 10;  // eight digits and two spaces
// One side: the offset and its two spaces, then three columns per byte.
constexpr int hex_side_columns = hex_offset_columns + diff_rows::hex_bytes_per_side * 3;
constexpr int hex_divider_columns = 2;  // "| "

QString glyph_text(char32_t glyph) { return QString::fromUcs4(&glyph, 1); }

// Decimal digits of a number, at least 1: 9 gives 1 and 12345 gives 5; zero and negatives give 1.
int digits(int64_t number) {
    int count = 1;
    for (; number >= 10; number /= 10) ++count;
    return count;
}

}  // namespace

Changes_view::Changes_view(QWidget* parent) : QAbstractScrollArea(parent) {
    PrepareRowView(*this);
}

// Joining here keeps the worker, which posts to this view, from outliving it.
Changes_view::~Changes_view() { StopWorker(); }

// Raises the flag the worker polls, waits for the worker to end, then drops the view's share of
// the flag. The worker holds its own share, so the flag stays valid until it ends.
void Changes_view::StopWorker() {
    if (stop_) stop_->store(true);
    if (worker_.joinable()) worker_.join();
    stop_.reset();
}

void Changes_view::Clear() {
    StopWorker();
    // Bumping the generation makes any result the old worker already queued stale for Adopt.
    ++generation_;
    rows_ = diff_rows();
    ready_ = false;
    shown_ = false;
    source_ = nullptr;
    widest_row_ = 0;
    line_starts_.clear();
    UpdateScrollRange();
    viewport()->update();
}

void Changes_view::Show(const _pack& entry, bool hex) {
    // The same entry object, layout and switched-off state are already shown or being built, so
    // nothing is rebuilt. Entries are compared by address only.
    if (shown_ && source_ == &entry && source_hex_ == hex && source_off_ == entry.switched_off) return;
    Clear();
    shown_ = true;
    source_ = &entry;
    source_hex_ = hex;
    source_off_ = entry.switched_off;
    stop_ = std::make_shared<std::atomic<bool>>(false);
    // The worker hands its rows back through the event loop; a result that arrives after
    // a later Show or Clear is dropped by its generation. The view joins the worker before
    // it goes, so the worker never posts to a view that is gone.
    worker_ = std::thread([this, entry, hex, stop = stop_, generation = generation_] {
        // `entry` is captured by value, so the worker builds from its own copy of the entry while
        // the view goes on.
        diff_rows built = build_diff_rows(entry, hex, 3, stop.get());
        // A stopped build posts nothing.
        if (stop->load()) return;
        // Queued, so Adopt runs in the event loop of the view's own thread.
        QMetaObject::invokeMethod(
            this,
            [this, generation, built = std::move(built)]() mutable { Adopt(std::move(built), generation); },
            Qt::QueuedConnection);
    });
}

const std::string& Changes_view::ShownEncoding() const {
    // A function-local static, so the returned reference stays valid when no entry is shown.
    static const std::string none;
    return source_ ? source_->encoding : none;
}

void Changes_view::Adopt(diff_rows rows, uint64_t generation) {
    // A result from an earlier Show or Clear is dropped.
    if (generation != generation_) return;
    if (worker_.joinable()) worker_.join();  // it has handed over its rows and is ending
    rows_ = std::move(rows);
    ready_ = true;
    widest_row_ = 48;  // room for a text hunk's heading; hexadecimal pairs are wider
    for (const diff_row& row : rows_.rows) {
        if (row.kind == diff_row::header) continue;
        // Bytes bound cells from above, since a cell holds at least one byte. The longer side's
        // byte count plus the text column therefore bounds the row's width.
        const int64_t bytes = std::max(row.old_end - row.old_begin, row.new_end - row.new_begin);
        widest_row_ = std::max<int>(widest_row_, TextColumn(row) + int(bytes));
    }
    // Back to the top for the new rows.
    verticalScrollBar()->setValue(0);
    Reflow();
    UpdateScrollRange();
    viewport()->update();
    emit Built();
}

QString Changes_view::Summary() const {
    if (!shown_) return {};
    // Checked in order: not built yet, no output at all, output identical to the input, then the
    // count of places or hunks.
    if (!ready_) return QStringLiteral("Working......");
    if (!rows_.has_output) return QStringLiteral("No output");
    if (rows_.rows.empty()) return QStringLiteral("The output equals the file");
    if (rows_.hex)
        return QStringLiteral("%1 changed %2").arg(rows_.changes).arg(rows_.changes == 1 ? "place" : "places");
    return QStringLiteral("%1 %2").arg(rows_.changes).arg(rows_.changes == 1 ? "hunk" : "hunks");
}

// ---- Row layout ----------------------------------------------------------------------------

int Changes_view::NumberColumns() const { return digits(std::max<int64_t>(rows_.widest_line, 1)); }

int Changes_view::TextColumn(const diff_row& row) const {
    if (row.kind == diff_row::header) return 0;
    if (rows_.hex) return hex_offset_columns;
    // With a widest line of 1234 the numbers take 4 columns, so text starts at 2 * 5 + 2 = 12.
    return 2 * (NumberColumns() + 1) + 2;  // two numbers, a blank after each, the mark and a blank
}

QString Changes_view::HexSide(int64_t begin, int64_t end, const char* data, int64_t offset) const {
    // The offset as 8 upper-case hex digits and two spaces: 500 becomes 000001F4.
    QString text = QStringLiteral("%1  ").arg(uint64_t(offset), 8, 16, QLatin1Char('0')).toUpper();
    // A side with no bytes shows blanks instead of an offset.
    if (begin == end) text = QString(hex_offset_columns, QLatin1Char(' '));
    for (int64_t k = begin; k < end; ++k) {
        const auto byte = static_cast<unsigned char>(data[k]);
        text += QLatin1Char(hex_digits[byte >> 4]);
        text += QLatin1Char(hex_digits[byte & 0x0F]);
        text += QLatin1Char(' ');
    }
    // Padded to a fixed width, so the divider and the new side always start at the same column.
    return text.leftJustified(hex_side_columns, QLatin1Char(' '));
}

QString Changes_view::RowText(int64_t index) const {
    if (index < 0 || index >= RowCount()) return {};
    const diff_row& row = rows_.rows[size_t(index)];
    if (row.kind == diff_row::header) return QString::fromStdString(heading_text(row, rows_.hex));
    // Unchanged rows read the input on both sides; only a changed row's new side comes from
    // new_bytes. Only the new side is trimmed, so an empty new side leaves the row ending at the
    // divider.
    if (rows_.hex)
        return HexSide(row.old_begin, row.old_end, rows_.input, row.old_begin) + "| " +
               HexSide(row.new_begin, row.new_end,
                       row.kind == diff_row::changed ? rows_.new_bytes.data() : rows_.input,
                       row.new_offset)
                   .trimmed();
    const int width = NumberColumns();
    auto number = [&](int64_t line) {
        // Right-aligned to the widest line number. A line of 0 marks no line on that side and
        // stays blank.
        return line > 0 ? QStringLiteral("%1").arg(line, width) : QString(width, QLatin1Char(' '));
    };
    const QChar mark = row.kind == diff_row::removed ? '-' : row.kind == diff_row::added ? '+' : ' ';
    QString text = number(row.old_line) + ' ' + number(row.new_line) + ' ' + mark + ' ';
    const bool added = row.kind == diff_row::added;
    const char* data = added ? rows_.new_bytes.data() : rows_.input;
    const int64_t begin = added ? row.new_begin : row.old_begin;
    const int64_t end = added ? row.new_end : row.old_end;
    // Decoded from the row's first byte as offset 0; the line-break cell is left out of the text.
    DecodeRow(data + begin, 0, int32_t(end - begin), cells_, ShownEncoding());
    for (const text_cell& cell : cells_)
        if (cell.kind != text_cell::line_break) text += glyph_text(cell.glyph);
    return text;
}

// ---- Scrolling -----------------------------------------------------------------------------

qreal Changes_view::CharWidth() const {
    return std::max<qreal>(1, QFontMetricsF(font()).horizontalAdvance(QLatin1Char('0')));
}
int Changes_view::LineHeight() const { return std::max(1, fontMetrics().lineSpacing()); }
qreal Changes_view::ColumnX(int column) const {
    return margin + qreal(column - horizontalScrollBar()->value()) * CharWidth();
}
int Changes_view::VisibleRows() const { return std::max(1, viewport()->height() / LineHeight()); }
int Changes_view::VisibleColumns() const {
    return std::max(1, int((viewport()->width() - 2 * margin) / CharWidth()));
}

// ---- Wrapping ------------------------------------------------------------------------------

void Changes_view::SetWrap(bool wrap) {
    if (wrap == wrap_) return;
    wrap_ = wrap;
    Reflow();
    UpdateScrollRange();
    viewport()->update();
}

// One screen line per row when not wrapping; otherwise the total Reflow stored last.
int64_t Changes_view::LineCount() const { return line_starts_.empty() ? RowCount() : line_starts_.back(); }

int Changes_view::WrapCells(const diff_row& row) const {
    constexpr int narrowest = 8;
    // Cells per screen line: the columns left after the numbers, and at least 8 in a narrow view.
    return std::max(narrowest, VisibleColumns() - TextColumn(row));
}

// line_starts_[i] is the first screen line of row i, with one extra entry holding the total. It
// stays empty, meaning one line per row, when not wrapping, in the hexadecimal layout, or with no
// rows.
void Changes_view::Reflow() {
    line_starts_.clear();
    // Recorded even when not wrapping, so resizeEvent can tell when the width has changed.
    reflowed_columns_ = VisibleColumns();
    if (!wrap_ || rows_.hex || rows_.rows.empty()) return;
    line_starts_.reserve(rows_.rows.size() + 1);
    int64_t line = 0;
    for (const diff_row& row : rows_.rows) {
        line_starts_.push_back(line);
        int64_t cells = 0;
        if (row.kind != diff_row::header) {
            const bool added = row.kind == diff_row::added;
            const char* data = added ? rows_.new_bytes.data() : rows_.input;
            const int64_t begin = added ? row.new_begin : row.old_begin;
            DecodeRow(data + begin, 0, int32_t((added ? row.new_end : row.old_end) - begin), cells_, ShownEncoding());
            cells = int64_t(cells_.size());
            // A trailing line break takes no screen column, so it does not count toward wrapping.
            if (cells > 0 && cells_.back().kind == text_cell::line_break) --cells;
        }
        const int64_t width = WrapCells(row);
        // Rounded up, with at least one line: 250 cells at 100 per line take 3 lines, and a header
        // or empty line takes 1.
        line += std::max<int64_t>(1, (cells + width - 1) / width);
    }
    line_starts_.push_back(line);
}

void Changes_view::UpdateScrollRange() {
    QScrollBar* bar = verticalScrollBar();
    const int visible = VisibleRows();
    // The bar counts screen lines, clamped into an int.
    bar->setRange(0, int(std::clamp<int64_t>(LineCount() - visible, 0, INT32_MAX)));
    bar->setPageStep(visible);
    QScrollBar* across = horizontalScrollBar();
    // Hex rows need both sides plus the divider; text needs the widest row plus one free column.
    const int columns = rows_.hex ? 2 * hex_side_columns + hex_divider_columns : widest_row_ + 1;
    const int visible_columns = VisibleColumns();
    // While wrapped there is nothing to scroll sideways.
    across->setRange(0, line_starts_.empty() ? std::max(0, columns - visible_columns) : 0);
    across->setPageStep(visible_columns);
}

void Changes_view::resizeEvent(QResizeEvent* event) {
    QAbstractScrollArea::resizeEvent(event);
    // Reflows only when the number of visible columns really changed.
    if (wrap_ && VisibleColumns() != reflowed_columns_) Reflow();
    UpdateScrollRange();
}

void Changes_view::keyPressEvent(QKeyEvent* event) {
    if (!ScrollByKey(*this, event->key())) QAbstractScrollArea::keyPressEvent(event);
}

// ---- Painting ------------------------------------------------------------------------------

void Changes_view::paintEvent(QPaintEvent*) {
    QPainter painter(viewport());
    painter.setFont(font());
    // A note replaces the rows while the build runs, or when it gave no output or no changes.
    // Before any Show there is no note.
    const QString note = (!shown_ || (ready_ && !rows_.rows.empty())) ? QString() : Summary();
    if (!note.isEmpty()) {
        painter.setPen(number_colour);
        painter.drawText(viewport()->rect().adjusted(margin, margin, 0, 0), Qt::AlignLeft | Qt::AlignTop, note);
        return;
    }
    // The first line on view, as a row and the line of that row it is.
    const int64_t first = verticalScrollBar()->value();
    int64_t index = first;
    int64_t part = 0;
    if (!line_starts_.empty()) {
        // Finds the last row starting at or before `first`, searching without the final total.
        // With line_starts_ {0, 1, 4, 5, 7} and first 2, row 1 (start 1) is found, and its second
        // line (part 1) comes first.
        const auto row_start = std::prev(std::upper_bound(line_starts_.begin(), line_starts_.end() - 1, first));
        index = row_start - line_starts_.begin();
        part = first - *row_start;
    }
    // One line more than fits, so a partly visible last line is drawn too.
    for (int line = 0; line <= VisibleRows() && index < RowCount(); ++line) {
        const diff_row& row = rows_.rows[size_t(index)];
        const int y = line * LineHeight();
        if (row.kind == diff_row::header) {
            painter.fillRect(QRect(0, y, viewport()->width(), LineHeight()), header_background);
            painter.setPen(header_text);
            painter.drawText(QPointF(ColumnX(0), y + fontMetrics().ascent()), RowText(index));
        } else if (rows_.hex) {
            PaintHexRow(painter, index, y);
        } else {
            PaintTextRow(painter, index, int(part), y);
        }
        // A row's screen lines are the difference of consecutive starts; without wrapping each row
        // is one line.
        const int64_t parts = line_starts_.empty() ? 1 : line_starts_[size_t(index) + 1] - line_starts_[size_t(index)];
        if (++part >= parts) {
            part = 0;
            ++index;
        }
    }
}

// Cells of printable ASCII are drawn as runs; any other cell alone at its own column, since
// its glyph may come from a font of another width. A zero byte stands on a marked box.
void Changes_view::PaintCells(QPainter& painter, const char* data, int64_t begin, int64_t end,
                              size_t first_cell, size_t last_cell, int column, int y,
                              const QColor& text_colour) const {
    const qreal baseline = y + fontMetrics().ascent();
    const QFontMetrics metrics = fontMetrics();
    // Decodes the whole row, then drops the cells from last_cell on. Columns count from
    // first_cell, which sits at `column`.
    DecodeRow(data + begin, 0, int32_t(end - begin), cells_, ShownEncoding());
    cells_.resize(std::min(cells_.size(), last_cell));
    const auto* bytes = reinterpret_cast<const unsigned char*>(data + begin);
    size_t i = first_cell;
    while (i < cells_.size()) {
        const text_cell& cell = cells_[i];
        const qreal x = ColumnX(column + int(i - first_cell));
        // Line breaks draw nothing.
        if (cell.kind == text_cell::line_break) {
            ++i;
            continue;
        }
        if (cell.kind == text_cell::plain && cell.glyph < 0x80) {
            QString run;
            for (; i < cells_.size() && cells_[i].kind == text_cell::plain && cells_[i].glyph < 0x80; ++i)
                run += QLatin1Char(char(cells_[i].glyph));
            painter.setPen(text_colour);
            painter.drawText(QPointF(x, baseline), run);
            continue;
        }
        // A zero byte shown as a placeholder gets an orange box and the normal text colour; other
        // placeholders are grey.
        const bool zero = cell.kind == text_cell::placeholder && bytes[cell.begin] == 0;
        if (zero) painter.fillRect(QRectF(x, y, CharWidth(), LineHeight()), zero_background);
        // A placeholder whose glyph the font lacks falls back to FallbackGlyph of its first byte.
        const bool as_is = cell.kind != text_cell::placeholder || metrics.inFontUcs4(cell.glyph);
        painter.setPen(cell.kind == text_cell::placeholder && !zero ? number_colour : text_colour);
        painter.drawText(QPointF(x, baseline),
                         glyph_text(as_is ? cell.glyph : FallbackGlyph(bytes[cell.begin], cell.glyph)));
        ++i;
    }
}

void Changes_view::PaintTextRow(QPainter& painter, int64_t index, int part, int y) const {
    const diff_row& row = rows_.rows[size_t(index)];
    const bool added = row.kind == diff_row::added, removed = row.kind == diff_row::removed;
    if (added || removed)
        painter.fillRect(QRect(0, y, viewport()->width(), LineHeight()),
                         added ? added_background : removed_background);
    // The numbers and the mark are the start of RowText; the line's cells follow.
    const int text_column = TextColumn(row);
    // Numbers and the mark appear only on a row's first screen line; its continuation lines leave
    // that area blank.
    if (part == 0) {
        painter.setPen(number_colour);
        const QString text = RowText(index);
        painter.drawText(QPointF(ColumnX(0), y + fontMetrics().ascent()), text.left(text_column));
    }
    // SIZE_MAX when not wrapping, so one line takes all the cells.
    const size_t per_line = line_starts_.empty() ? SIZE_MAX : size_t(WrapCells(row));
    // part picks a slice of per_line cells: with 100 per line, part 2 covers cells 200 to 299.
    const size_t first_cell = per_line == SIZE_MAX ? 0 : size_t(part) * per_line;
    const size_t last_cell = per_line == SIZE_MAX ? SIZE_MAX : first_cell + per_line;
    const QColor colour = added ? added_text : removed ? removed_text : palette().color(QPalette::Text);
    if (added)
        PaintCells(painter, rows_.new_bytes.data(), row.new_begin, row.new_end, first_cell, last_cell,
                   text_column, y, colour);
    else
        PaintCells(painter, rows_.input, row.old_begin, row.old_end, first_cell, last_cell, text_column, y,
                   colour);
}

void Changes_view::PaintHexRow(QPainter& painter, int64_t index, int y) const {
    const diff_row& row = rows_.rows[size_t(index)];
    const qreal baseline = y + fontMetrics().ascent();
    const bool changed = row.kind == diff_row::changed;
    const QString text = RowText(index);
    const int new_side = hex_side_columns + hex_divider_columns;
    // The changed bytes of each side on their colour, from the first digit to the last.
    auto mark = [&](int first_column, int64_t count, const QColor& colour) {
        // Only changed rows are coloured, and an empty side gets no box.
        if (!changed || count == 0) return;
        // Covers the first digit to the last: 4 bytes take 4 * 3 - 1 = 11 columns, without the
        // trailing space.
        painter.fillRect(QRectF(ColumnX(first_column + hex_offset_columns), y,
                                (count * 3 - 1) * CharWidth(), LineHeight()),
                         colour);
    };
    mark(0, row.old_end - row.old_begin, removed_background);
    mark(new_side, row.new_end - row.new_begin, added_background);
    painter.setPen(number_colour);
    // Offsets in grey at the start of each side, and the divider at the end of the old side.
    painter.drawText(QPointF(ColumnX(0), baseline), text.left(hex_offset_columns));
    painter.drawText(QPointF(ColumnX(new_side), baseline), text.mid(new_side, hex_offset_columns));
    painter.drawText(QPointF(ColumnX(hex_side_columns), baseline), QStringLiteral("|"));
    const QColor plain = palette().color(QPalette::Text);
    painter.setPen(changed ? removed_text : plain);
    // The old digits, between the offset and the divider.
    painter.drawText(QPointF(ColumnX(hex_offset_columns), baseline),
                     text.mid(hex_offset_columns, hex_side_columns - hex_offset_columns));
    painter.setPen(changed ? added_text : plain);
    // Everything after the new offset, already trimmed, so an empty new side draws nothing.
    painter.drawText(QPointF(ColumnX(new_side + hex_offset_columns), baseline),
                     text.mid(new_side + hex_offset_columns));
}
