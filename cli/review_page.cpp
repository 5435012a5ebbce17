/*
 * Turns one change into numbered page lines: the unchanged context lines before it, the old lines
 * holding the change, the same lines with the new text spliced in, and the context after. Each
 * line is cut into pieces marked changed or not. Offsets come from the file's bytes, and both the
 * old and new sides are numbered from the change's line.
 */
#include "review_page.h"

#include <algorithm>

namespace {

// Where the line holding `at` begins, and where it ends (after its line feed).
size_t line_start(std::string_view bytes, size_t at) {
    // The search starts at the byte before `at`, so for "ab\ncd" at 4 the feed at 2 gives a start
    // of 3; at 0 there is nothing before.
    const size_t feed = at == 0 ? std::string_view::npos : bytes.rfind('\n', at - 1);
    return feed == std::string_view::npos ? 0 : feed + 1;
}
size_t line_end(std::string_view bytes, size_t at) {
    const size_t feed = bytes.find('\n', at);
    // For "ab\ncd" at 0 this is 3, just past the feed; a last line without a feed ends at the
    // size.
    return feed == std::string_view::npos ? bytes.size() : feed + 1;
}

// Splits `block` into lines numbered from `number`, marking [mark_begin, mark_end).
void add_lines(std::vector<page_line>& lines, page_line::kind_type kind, std::string_view block,
               uint64_t number, size_t mark_begin, size_t mark_end) {
    size_t start = 0;
    // A do-while, so an empty block still gives one line.
    do {
        size_t end = block.find('\n', start);
        end = end == std::string_view::npos ? block.size() : end;
        page_line line{kind, number++, {}};
        size_t column = 0;
        const auto piece = [&](size_t from, size_t to, bool changed) {
            if (from < to) line.pieces.push_back({shown_text(block.substr(from, to - from), column), changed});
        };
        // The mark is clamped to each line: for "ab\ncd" marked [1,4), the first line shows "a"
        // then a changed "b", and the second a changed "c" then "d".
        const size_t marked_from = std::clamp(mark_begin, start, end), marked_to = std::clamp(mark_end, start, end);
        piece(start, marked_from, false);
        piece(marked_from, marked_to, true);
        // An empty change (a deletion's new side) still shows where it was.
        if (marked_from == marked_to && mark_begin >= start && mark_begin <= end && kind != page_line::context)
            line.pieces.push_back({"", true});
        piece(marked_to, end, false);
        lines.push_back(std::move(line));
        start = end + 1;
    } while (start < block.size());
}

}  // namespace

std::string shown_text(std::string_view bytes, size_t& column) {
    std::string text;
    for (size_t k = 0; k < bytes.size(); ++k) {
        const unsigned char byte = static_cast<unsigned char>(bytes[k]);
        if (byte == '\t') {
            // From column 3 a tab gives 5 spaces and reaches column 8.
            const size_t spaces = 8 - column % 8;
            text.append(spaces, ' ');
            column += spaces;
        } else if (byte == '\r' && k + 1 == bytes.size()) {
            break;
        } else if (byte < 0x20 || byte == 0x7F) {
            text += '^';
            // Caret notation: flipping bit 0x40 turns 0x01 into A and 0x7F into ?.
            text += static_cast<char>(byte ^ 0x40);
            column += 2;
        } else {
            text += static_cast<char>(byte);
            if ((byte & 0xC0) != 0x80) ++column;  // a UTF-8 sequence takes one column
        }
    }
    return text;
}

std::vector<page_line> change_lines(const review_file& file, const review_change& change, size_t context) {
    const std::string_view bytes = file.bytes();
    const auto begin = static_cast<size_t>(change.old_begin), end = static_cast<size_t>(change.old_end);
    const size_t first = line_start(bytes, begin);
    // An empty range (an insertion) still shows the line holding its position.
    const size_t last = end > begin ? line_end(bytes, end - 1) : line_end(bytes, begin);
    std::vector<page_line> lines;

    size_t before = first;
    uint64_t before_number = change.line;
    for (size_t k = 0; k < context && before > 0; ++k, --before_number) before = line_start(bytes, before - 1);
    if (before < first)
        add_lines(lines, page_line::context, bytes.substr(before, first - 1 - before), before_number, 0, 0);

    // Without its last line feed, so that the block splits into its own lines only.
    const auto trimmed = [](std::string_view block) {
        return block.ends_with('\n') ? block.substr(0, block.size() - 1) : block;
    };
    add_lines(lines, page_line::old_side, trimmed(bytes.substr(first, last - first)), change.line, begin - first,
              end - first);
    // This is taken before the new side is added, so it is one past the old side's last line;
    // add_lines always adds at least one line, so back() exists.
    const uint64_t after_number = lines.back().number + 1;
    const std::string new_block = std::string(bytes.substr(first, begin - first)) + change.new_text +
                                  std::string(bytes.substr(end, last - end));
    add_lines(lines, page_line::new_side, trimmed(new_block), change.line, begin - first,
              begin - first + change.new_text.size());

    size_t after = last;
    for (size_t k = 0; k < context && after < bytes.size(); ++k) after = line_end(bytes, after);
    if (after > last) add_lines(lines, page_line::context, trimmed(bytes.substr(last, after - last)), after_number, 0, 0);
    return lines;
}
