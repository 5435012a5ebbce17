/*
 * Splits a unified diff into lines and wraps each line that line_colour gives a colour in that
 * colour's code and the reset code. Line ends are copied back as found, so a diff without a final
 * newline comes out without one.
 */
#include "diff_colour.h"

#include "colour.h"

namespace {

// The colour of one line of a diff, or nullptr for a context line.
const char* line_colour(std::string_view line) {
    // The "--- " and "+++ " headers are tested before the single "-" and "+" below, since a header
    // would otherwise be coloured as a removed or added line.
    if (line.starts_with("--- ") || line.starts_with("+++ ") || line.starts_with("Binary files "))
        return colour_code::bold;
    if (line.starts_with("@@")) return colour_code::hunk;
    if (line.starts_with("-")) return colour_code::fail;
    if (line.starts_with("+")) return colour_code::ok;
    return nullptr;
}

}  // namespace

std::string coloured_diff(std::string_view diff) {
    std::string out;
    out.reserve(diff.size() + diff.size() / 8);
    while (!diff.empty()) {
        const size_t end = diff.find('\n');
        const size_t length = end == std::string_view::npos ? diff.size() : end;
        const std::string_view line = diff.substr(0, length);
        if (const char* code = line_colour(line)) {
            out += code;
            out += line;
            out += colour_code::reset;
        } else {
            out += line;
        }
        if (end != std::string_view::npos) out += '\n';
        diff.remove_prefix(end == std::string_view::npos ? length : length + 1);
    }
    return out;
}
