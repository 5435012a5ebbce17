// The Each Line mode: splitting bytes into lines and searching a window of every line.
#include <algorithm>
#include <cstring>

#include "search/byte_scanners.h"
#include "input/mapped_buffer.h"
#include "search/file_search.h"
#include "search/term_chain.h"

namespace {

constexpr uint8_t code_crlf = 0, code_lf = 1, code_cr = 2, code_detect = 3, code_none = 4;

uint8_t code_for_line_format(line_format_choice line_format) {
    switch (line_format) {
    case line_format_choice::mac: return code_cr;
    case line_format_choice::unix_lf: return code_lf;
    case line_format_choice::automatic: return code_detect;
    default: return code_crlf;  // Windows, and anything the settings never produce
    }
}

// The bytes of the file that are split into lines, as [first, end).
struct split_span {
    file_offset first = 0;
    file_offset end = 0;
};

// More leaves out the first skip_bytes bytes of the file, Less keeps only the first
// skip_bytes; Nothing splits from skip_bytes (normally 0). Other values split nothing.
split_span span_to_split(const options& opts, file_offset length) {
    const file_offset k = opts.skip_bytes;
    switch (opts.skip_if) {
    case skip_choice::more: return {std::clamp<file_offset>(k, 0, length), length};
    case skip_choice::less: return {0, k <= 0 ? length : std::min(k, length)};
    default:
        if (number_of(opts.skip_if) <= 0) return {std::clamp<file_offset>(k, 0, length), length};
        return {};
    }
}

// The window of one line: from win_begin to win_end, where an end of 0 (or an unset,
// negative one) means the end of the line; both are clamped to the line.
search_window line_window(const make_lines& splitter, const make_lines::str& line, file_offset line_offset) {
    const file_offset begin = std::clamp<file_offset>(splitter.win_begin, 0, line.len);
    const file_offset end = splitter.win_end <= 0 ? line.len : std::min(splitter.win_end, line.len);
    return {line_offset + begin, line.chars + begin, std::max<file_offset>(end - begin, 0)};
}

}  // namespace

uint8_t make_lines::detect_line_code(const char* bytes, file_offset count) {
    if (!bytes || count <= 0) return code_none;
    const auto* lf = static_cast<const char*>(std::memchr(bytes, '\n', static_cast<size_t>(count)));
    const file_offset cr_limit = lf ? lf - bytes : count;
    const auto* cr = static_cast<const char*>(std::memchr(bytes, '\r', static_cast<size_t>(cr_limit)));
    if (cr) return (cr + 1 < bytes + count && cr[1] == '\n') ? code_crlf : code_cr;
    return lf ? code_lf : code_none;
}

// Every line ending ends a line, so an empty line is a line of length 0, and the byte
// right after an ending may begin the next ending.
void make_lines::each_line(const char* bytes, file_offset count, uint8_t code,
                           const std::function<void(const str&)>& visit) {
    if (code == code_detect) code = detect_line_code(bytes, count);
    line_code = code;
    if (!bytes || count <= 0) return;
    if (code == code_none) {
        visit({bytes, count});
        return;
    }

    const char wanted = code == code_lf ? '\n' : '\r';
    const int32_t ending_length = code == code_crlf ? 2 : 1;
    file_offset line_start = 0;
    file_offset p = 0;
    while (p < count) {
        const auto* at = static_cast<const char*>(std::memchr(bytes + p, wanted, static_cast<size_t>(count - p)));
        if (!at) break;
        p = at - bytes;
        if (code == code_crlf && (p + 1 >= count || bytes[p + 1] != '\n')) {
            ++p;  // a CR alone does not end a Windows line
            continue;
        }
        visit({bytes + line_start, p - line_start});
        p += ending_length;
        line_start = p;
    }
    if (line_start < count) visit({bytes + line_start, count - line_start});
}

void make_lines::split(const char* bytes, file_offset count, uint8_t code) {
    each_line(bytes, count, code, [this](const str& line) { lines.push_back(line); });
}

// The lines are split afresh for every term rather than kept: a list of a huge file's
// lines would cost more memory than the search may take, and splitting is a memchr away.
bool chain_over_lines(analyze& record, const f_buffer& buffer) {
    const options& opts = record.row.opts;
    const split_span span = span_to_split(opts, buffer.length);
    const char* first = buffer.data + span.first;
    const file_offset count = span.end - span.first;

    make_lines splitter;
    // Settled once, so that every term sees the same lines.
    uint8_t code = code_for_line_format(opts.line_format);
    if (code == code_detect) code = make_lines::detect_line_code(first, count);
    const int32_t ending_length = code == code_crlf ? 2 : 1;
    splitter.win_begin = opts.begin_position;
    splitter.win_end = opts.end_position;

    auto windows = [&](const std::function<void(const search_window&)>& visit) {
        int64_t since_pump = 0;
        splitter.each_line(first, count, code, [&](const make_lines::str& line) {
            visit(line_window(splitter, line, span.first + (line.chars - first)));
            since_pump += line.len + ending_length;
            if (since_pump >= scan::pump_stride) {
                asynchronous();
                // The lines before this one are done with: a mapped file's pages behind
                // it go back to the system as the walk goes on.
                file_mapping::release_behind(line.chars);
                since_pump = 0;
            }
        });
    };
    return run_term_chain(record, windows);
}
