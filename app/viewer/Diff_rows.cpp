/*
 * Turns a result entry into the rows the Changes view draws. build_diff_rows asks preview_changes
 * for the entry's changes and, when it yields some, points the rows at the entry's buffer and
 * hands them to the text or hexadecimal builder. Each builder puts a heading row before each hunk
 * or region, followed by its rows, and moves the output's new bytes into new_bytes so that rows
 * can refer to them by offset. The stop flag is checked between hunks or regions, so a stopped
 * build returns the rows made so far. heading_text rebuilds a heading from a header row's four
 * numbers.
 */
#include "Diff_rows.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string_view>

#include "Output_preview.h"
#include "Text_hunks.h"

namespace {

// A null flag means the build cannot be stopped.
bool stopped(const std::atomic<bool>* stop) { return stop && stop->load(std::memory_order_relaxed); }

void add_heading(diff_rows& out, int64_t old_begin, int64_t old_end, int64_t new_begin,
                 int64_t new_end) {
    diff_row row;
    row.kind = diff_row::header;
    row.old_begin = old_begin;
    row.old_end = old_end;
    row.new_begin = new_begin;
    row.new_end = new_end;
    out.rows.push_back(row);
}

// "START,COUNT" of a hunk heading, where an empty range names the line before it.
std::string line_range(int64_t first, int64_t count) {
    // For example, first 4 and count 3 give "5,3", while first 4 and count 0 give "4,0", the
    // 1-based number of the line before the empty range.
    return std::to_string(count == 0 ? first : first + 1) + "," + std::to_string(count);
}

// Where a piece of a long line may end: not inside a UTF-8 character.
int64_t piece_end(const char* side, int64_t begin, int64_t end) {
    int64_t cut = std::min(end, begin + diff_rows::text_piece_bytes);
    if (cut == end) return cut;
    // Backs up at most three bytes while the byte at the cut is a continuation byte, so no
    // character of up to four bytes is split; keeping cut above begin + 1 means a piece is never
    // empty. For example, if a three-byte character starts at begin + 4094, a cut at begin + 4096
    // moves back to begin + 4094.
    for (int back = 0; back < 3 && cut > begin + 1 && (side[cut] & 0xC0) == 0x80; ++back) --cut;
    return cut;
}

// One row per line of the run, and further rows for the pieces of a long line.
void add_line_rows(diff_rows& out, const hunk_lines& run, const char* side) {
    int64_t start = int64_t(run.begin);
    for (size_t k = 0; k < run.count; ++k) {
        // The search stops at the run's end, so a last line without a newline ends there; a found
        // newline is kept in the line.
        const void* feed = std::memchr(side + start, '\n', run.end - size_t(start));
        const int64_t line_end = feed ? static_cast<const char*>(feed) - side + 1 : int64_t(run.end);
        // For example, with run.old_line 10 the first line shows 11; added lines show no old
        // number, and removed lines no new one.
        const int64_t old_line = run.kind == hunk_lines::added ? 0 : int64_t(run.old_line + k + 1);
        const int64_t new_line = run.kind == hunk_lines::removed ? 0 : int64_t(run.new_line + k + 1);
        out.widest_line = std::max({out.widest_line, old_line, new_line});
        const auto kind = run.kind == hunk_lines::removed ? diff_row::removed
                          : run.kind == hunk_lines::added ? diff_row::added
                                                          : diff_row::context;
        int64_t piece = start;
        // The do loop gives every line at least one row.
        do {
            const int64_t end = piece_end(side, piece, line_end);
            diff_row row;
            row.kind = kind;
            // Added rows point into new_bytes; removed and context lines are input bytes.
            if (kind == diff_row::added) row.new_begin = piece, row.new_end = end;
            else row.old_begin = piece, row.old_end = end;
            // Only the first piece carries the line numbers, so later pieces of a long line show
            // blank number columns.
            if (piece == start) row.old_line = old_line, row.new_line = new_line;
            out.rows.push_back(row);
            piece = end;
        } while (piece < line_end);
        start = line_end;
    }
}

void build_text_rows(diff_rows& out, const output_changes& changes, int context,
                     const std::atomic<bool>* stop) {
    const std::string_view before(out.input, size_t(out.input_length));
    change_hunks made = text_hunks_of_changes(before, changes, size_t(context), stop);
    out.changes = int64_t(made.hunks.size());
    out.new_bytes = std::move(made.added);
    // One heading plus one row per line, for the reserve; pieces of long lines can push past it.
    size_t lines = 0;
    for (const text_hunk& hunk : made.hunks) {
        lines += 1;
        for (const hunk_lines& run : hunk.runs) lines += run.count;
    }
    out.rows.reserve(lines);
    for (const text_hunk& hunk : made.hunks) {
        if (stopped(stop)) return;
        add_heading(out, int64_t(hunk.old_first), int64_t(hunk.old_count), int64_t(hunk.new_first),
                    int64_t(hunk.new_count));
        for (const hunk_lines& run : hunk.runs)
            add_line_rows(out, run, run.kind == hunk_lines::added ? out.new_bytes.data() : out.input);
    }
}

// Rows of `per_side` bytes over input bytes [old_begin, old_end) and output bytes
// [new_begin, new_end), side by side; the longer side sets the number of rows.
// [new_begin, new_end) are in new_bytes for changed rows, in the input for context rows;
// `new_offset` is where they stand in the output.
void add_byte_rows(diff_rows& out, diff_row::kind_type kind, int64_t old_begin, int64_t old_end,
                   int64_t new_begin, int64_t new_end, int64_t new_offset) {
    constexpr int64_t per_side = diff_rows::hex_bytes_per_side;
    // For example, 10 input bytes against 20 output bytes make two rows; the second has an empty
    // input side [old_end, old_end) after clamping and output bytes 16 to 20.
    const int64_t longest = std::max(old_end - old_begin, new_end - new_begin);
    for (int64_t at = 0; at < longest; at += per_side) {
        diff_row row;
        row.kind = kind;
        row.old_begin = std::min(old_begin + at, old_end);
        row.old_end = std::min(row.old_begin + per_side, old_end);
        row.new_begin = std::min(new_begin + at, new_end);
        row.new_end = std::min(row.new_begin + per_side, new_end);
        row.new_offset = new_offset + (row.new_begin - new_begin);
        out.rows.push_back(row);
    }
}

// Places closer than two rows share a region, which shows a row of unchanged bytes before
// and after its places.
void build_hex_rows(diff_rows& out, output_changes changes, const std::atomic<bool>* stop) {
    constexpr int64_t around = diff_rows::hex_bytes_per_side;
    const std::vector<changed_span>& spans = changes.spans;
    out.changes = int64_t(spans.size());
    out.new_bytes = std::move(changes.written);
    out.rows.reserve(spans.size() * 3);
    int64_t written_at = 0;  // where the first span's bytes of a region are in new_bytes
    // Unchanged bytes show the same on both sides, taken from the input.
    auto add_unchanged = [&](int64_t old_begin, int64_t old_end, int64_t new_offset) {
        add_byte_rows(out, diff_row::context, old_begin, old_end, old_begin, old_end, new_offset);
    };
    for (size_t first = 0; first < spans.size() && !stopped(stop);) {
        size_t last = first;
        // Spans whose gap is at most 32 bytes join one region: a span ending at 100 joins one
        // beginning at 132, but not one beginning at 133.
        while (last + 1 < spans.size() && spans[last + 1].old_begin - spans[last].old_end <= 2 * around)
            ++last;
        add_heading(out, spans[first].old_begin, spans[last].old_end, spans[first].new_begin,
                    spans[last].new_end);
        // The lead is clamped at the file's start, so a span at offset 5 shows only 5 bytes before
        // it; those bytes stand the same distance before the span in the output.
        const int64_t lead = std::min(around, spans[first].old_begin);
        add_unchanged(spans[first].old_begin - lead, spans[first].old_begin, spans[first].new_begin - lead);
        for (size_t k = first; k <= last; ++k) {
            // The unchanged gap between two spans takes its output offset from where the previous
            // span ends in the output.
            if (k > first) add_unchanged(spans[k - 1].old_end, spans[k].old_begin, spans[k - 1].new_end);
            const int64_t length = spans[k].new_end - spans[k].new_begin;
            add_byte_rows(out, diff_row::changed, spans[k].old_begin, spans[k].old_end, written_at,
                          written_at + length, spans[k].new_begin);
            // new_bytes holds every span's written bytes back to back, so this offset runs on
            // across regions.
            written_at += length;
        }
        // Clamped at the input's end, so a span near the end shows fewer trailing bytes.
        const int64_t trail = std::min(around, out.input_length - spans[last].old_end);
        add_unchanged(spans[last].old_end, spans[last].old_end + trail, spans[last].new_end);
        first = last + 1;
    }
}

}  // namespace

diff_rows build_diff_rows(const _pack& entry, bool hex, int context, const std::atomic<bool>* stop) {
    diff_rows out;
    out.hex = hex;
    const f_buffer* buffer = entry.buffer.get();
    std::optional<output_changes> changes = preview_changes(entry);
    // No changes leave empty rows with has_output false.
    if (!changes) return out;
    out.has_output = true;
    out.input = buffer->data;
    out.input_length = buffer->length;
    if (hex) build_hex_rows(out, std::move(*changes), stop);
    else build_text_rows(out, *changes, context, stop);
    return out;
}

std::string heading_text(const diff_row& row, bool hex) {
    // For a text hunk, old_end and new_end hold counts, not ends.
    if (!hex)
        return "@@ -" + line_range(row.old_begin, row.old_end) + " +" +
               line_range(row.new_begin, row.new_end) + " @@";
    char text[128];
    // %08llX pads to at least eight digits, and the buffer fits even four sixteen-digit numbers
    // with the fixed text.
    std::snprintf(text, sizeof text, "@@ input 0x%08llX-0x%08llX | output 0x%08llX-0x%08llX @@",
                  static_cast<unsigned long long>(row.old_begin), static_cast<unsigned long long>(row.old_end),
                  static_cast<unsigned long long>(row.new_begin), static_cast<unsigned long long>(row.new_end));
    return text;
}
