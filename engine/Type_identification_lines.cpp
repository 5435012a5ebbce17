// The Each Line mode: splitting bytes into lines and searching a window of every line.
#include <algorithm>
#include <cstring>

#include "Asearch_scan.h"
#include "Type_identification.h"
#include "Type_identification_chain.h"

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

make_lines::~make_lines() = default;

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
void make_lines::split(const char* bytes, file_offset count, uint8_t code) {
    if (code == code_detect) code = detect_line_code(bytes, count);
    line_code = code;
    if (!bytes || count <= 0) return;

    copies.push_back(std::make_unique<char[]>(static_cast<size_t>(count)));
    char* copy = copies.back().get();
    std::memcpy(copy, bytes, static_cast<size_t>(count));
    if (code == code_none) {
        lines.push_back({copy, count});
        return;
    }

    const char wanted = code == code_lf ? '\n' : '\r';
    const int32_t ending_length = code == code_crlf ? 2 : 1;
    file_offset line_start = 0;
    file_offset p = 0;
    while (p < count) {
        const auto* at = static_cast<const char*>(std::memchr(copy + p, wanted, static_cast<size_t>(count - p)));
        if (!at) break;
        p = at - copy;
        if (code == code_crlf && (p + 1 >= count || copy[p + 1] != '\n')) {
            ++p;  // a CR alone does not end a Windows line
            continue;
        }
        lines.push_back({copy + line_start, p - line_start});
        p += ending_length;
        line_start = p;
    }
    if (line_start < count) lines.push_back({copy + line_start, count - line_start});
}

int32_t search_lines(analyze& record, std::shared_ptr<f_buffer>& buffer) {
    if (!load_row(record, buffer)) return -1;
    const options& opts = record.row.opts;
    const split_span span = span_to_split(opts, buffer->length);

    make_lines splitter;
    splitter.split(buffer->data + span.first, span.end - span.first, code_for_line_format(opts.line_format));
    const int32_t ending_length = splitter.line_code == code_crlf ? 2 : 1;
    splitter.win_begin = opts.begin_position;
    splitter.win_end = opts.end_position;

    auto windows = [&](const std::function<void(const search_window&)>& visit) {
        file_offset line_offset = span.first;
        int64_t since_pump = 0;
        for (const make_lines::str& line : splitter.lines) {
            visit(line_window(splitter, line, line_offset));
            line_offset += line.len + ending_length;
            since_pump += line.len + ending_length;
            if (since_pump >= scan::pump_stride) {
                asynchronous();
                since_pump = 0;
            }
        }
    };
    if (!run_term_chain(record, windows)) return fail_search(record, buffer, reason_no_match);
    return 1;
}
