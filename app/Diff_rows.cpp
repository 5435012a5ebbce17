/*
 * Turns one _pack entry's preview into a flat list of display rows comparing its input bytes with
 * its output. build_diff_rows first collects the whole output through preview_output. In hex mode
 * it groups changed byte spans from preview_spans into regions; in text mode it lays out hunks
 * from text_hunks line by line under unified-diff headings. Rows hold byte offsets into the input
 * buffer and the shared output string rather than copies, and heading rows hold indexes into
 * headers. A set stop flag ends the work early.
 */
#include "Diff_rows.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string_view>

#include "Output_preview.h"
#include "Text_hunks.h"

namespace {

// A null flag means never stopped; the relaxed load only reads the flag.
bool stopped(const std::atomic<bool>* stop) { return stop && stop->load(std::memory_order_relaxed); }

// The output of `entry`, or nothing when it has none or the build was stopped.
std::shared_ptr<const std::string> output_of(const _pack& entry, const std::atomic<bool>* stop) {
    auto bytes = std::make_shared<std::string>();
    // The callback returns false once stop is set; when preview_output reports the output
    // incomplete, nothing is kept.
    const bool complete = preview_output(entry, [&](const char* piece, size_t count) {
        bytes->append(piece, count);
        return !stopped(stop);
    });
    if (!complete) return nullptr;
    return bytes;
}

void add_heading(diff_rows& out, std::string heading) {
    out.headers.push_back(std::move(heading));
    diff_row row;
    row.kind = diff_row::header;
    // Header rows reuse old_begin as the index of their text in headers.
    row.old_begin = int64_t(out.headers.size() - 1);
    out.rows.push_back(row);
}

// "START,COUNT" of a hunk heading, where an empty range names the line before it.
std::string line_range(size_t first, size_t count) {
    // Zero-based first becomes one-based: first 4 with count 3 gives "5,3", while an empty range
    // at 4 gives "4,0".
    return std::to_string(count == 0 ? first : first + 1) + "," + std::to_string(count);
}

// Where a piece of a long line may end: not inside a UTF-8 character.
int64_t piece_end(const char* side, int64_t begin, int64_t end) {
    int64_t cut = std::min(end, begin + diff_rows::text_piece_bytes);
    if (cut == end) return cut;
    // Steps back over at most three UTF-8 continuation bytes so the cut lands on a lead byte. It
    // keeps at least one byte so the piece always advances.
    for (int back = 0; back < 3 && cut > begin + 1 && (side[cut] & 0xC0) == 0x80; ++back) --cut;
    return cut;
}

// One row per line of the run, and further rows for the pieces of a long line.
void add_line_rows(diff_rows& out, const hunk_lines& run, const char* side) {
    int64_t start = int64_t(run.begin);
    for (size_t k = 0; k < run.count; ++k) {
        // The search is bounded by the run's end, so a last line without a newline ends there.
        const void* feed = std::memchr(side + start, '\n', run.end - size_t(start));
        const int64_t line_end = feed ? static_cast<const char*>(feed) - side + 1 : int64_t(run.end);
        // Line numbers are one-based, and 0 marks the side a line is missing from.
        const int64_t old_line = run.kind == hunk_lines::added ? 0 : int64_t(run.old_line + k + 1);
        const int64_t new_line = run.kind == hunk_lines::removed ? 0 : int64_t(run.new_line + k + 1);
        out.widest_line = std::max({out.widest_line, old_line, new_line});
        const auto kind = run.kind == hunk_lines::removed ? diff_row::removed
                          : run.kind == hunk_lines::added ? diff_row::added
                                                          : diff_row::context;
        int64_t piece = start;
        do {
            const int64_t end = piece_end(side, piece, line_end);
            diff_row row;
            row.kind = kind;
            // Added rows point into the output and all others into the input, matching the side
            // the caller passed.
            if (kind == diff_row::added) row.new_begin = piece, row.new_end = end;
            else row.old_begin = piece, row.old_end = end;
            // Only the first piece of a long line carries its line numbers.
            if (piece == start) row.old_line = old_line, row.new_line = new_line;
            out.rows.push_back(row);
            piece = end;
        } while (piece < line_end);
        start = line_end;
    }
}

void build_text_rows(diff_rows& out, int context, const std::atomic<bool>* stop) {
    const std::string_view before(out.input, size_t(out.input_length));
    const std::vector<text_hunk> hunks = text_hunks(before, *out.output, size_t(context), stop);
    out.changes = int64_t(hunks.size());
    for (const text_hunk& hunk : hunks) {
        if (stopped(stop)) return;
        add_heading(out, "@@ -" + line_range(hunk.old_first, hunk.old_count) + " +" +
                             line_range(hunk.new_first, hunk.new_count) + " @@");
        for (const hunk_lines& run : hunk.runs)
            add_line_rows(out, run, run.kind == hunk_lines::added ? out.output->data() : out.input);
    }
}

// Rows of `per_side` bytes over input bytes [old_begin, old_end) and output bytes
// [new_begin, new_end), side by side; the longer side sets the number of rows.
void add_byte_rows(diff_rows& out, diff_row::kind_type kind, int64_t old_begin, int64_t old_end,
                   int64_t new_begin, int64_t new_end) {
    constexpr int64_t per_side = diff_rows::hex_bytes_per_side;
    // Rows continue while either side has bytes left; the used-up side's range stays empty at its
    // end.
    const int64_t longest = std::max(old_end - old_begin, new_end - new_begin);
    for (int64_t at = 0; at < longest; at += per_side) {
        diff_row row;
        row.kind = kind;
        row.old_begin = std::min(old_begin + at, old_end);
        row.old_end = std::min(row.old_begin + per_side, old_end);
        row.new_begin = std::min(new_begin + at, new_end);
        row.new_end = std::min(row.new_begin + per_side, new_end);
        out.rows.push_back(row);
    }
}

std::string region_heading(const changed_span& first, const changed_span& last) {
    char text[128];
    std::snprintf(text, sizeof text, "@@ input 0x%08llX-0x%08llX | output 0x%08llX-0x%08llX @@",
                  static_cast<unsigned long long>(first.old_begin),
                  static_cast<unsigned long long>(last.old_end),
                  static_cast<unsigned long long>(first.new_begin),
                  static_cast<unsigned long long>(last.new_end));
    return text;
}

// Places closer than two rows share a region, which shows a row of unchanged bytes before
// and after its places.
void build_hex_rows(diff_rows& out, const _pack& entry, const std::atomic<bool>* stop) {
    constexpr int64_t around = diff_rows::hex_bytes_per_side;
    const std::vector<changed_span> spans = preview_spans(entry);
    out.changes = int64_t(spans.size());
    for (size_t first = 0; first < spans.size() && !stopped(stop);) {
        size_t last = first;
        // Spans whose input gap is at most two context rows join one region, since their context
        // rows would meet; the spans must be in ascending order.
        while (last + 1 < spans.size() && spans[last + 1].old_begin - spans[last].old_end <= 2 * around)
            ++last;
        add_heading(out, region_heading(spans[first], spans[last]));
        // The leading context is cut short at the start of the input: a span at offset 3 gets 3
        // bytes.
        const int64_t lead = std::min(around, spans[first].old_begin);
        add_byte_rows(out, diff_row::context, spans[first].old_begin - lead, spans[first].old_begin,
                      spans[first].new_begin - lead, spans[first].new_begin);
        for (size_t k = first; k <= last; ++k) {
            // The unchanged bytes between two spans of a region are shown as context.
            if (k > first)
                add_byte_rows(out, diff_row::context, spans[k - 1].old_end, spans[k].old_begin,
                              spans[k - 1].new_end, spans[k].new_begin);
            add_byte_rows(out, diff_row::changed, spans[k].old_begin, spans[k].old_end,
                          spans[k].new_begin, spans[k].new_end);
        }
        // The trailing context is cut short at the end of the input.
        const int64_t trail = std::min(around, out.input_length - spans[last].old_end);
        add_byte_rows(out, diff_row::context, spans[last].old_end, spans[last].old_end + trail,
                      spans[last].new_end, spans[last].new_end + trail);
        first = last + 1;
    }
}

}  // namespace

diff_rows build_diff_rows(const _pack& entry, bool hex, int context, const std::atomic<bool>* stop) {
    diff_rows out;
    out.hex = hex;
    out.output = output_of(entry, stop);
    // When the output build was stopped, output stays null and no rows are built.
    if (!out.output) return out;
    out.input = entry.buffer->data;
    out.input_length = entry.buffer->length;
    if (hex) build_hex_rows(out, entry, stop);
    else build_text_rows(out, context, stop);
    return out;
}
