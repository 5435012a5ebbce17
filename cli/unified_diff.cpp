#include "unified_diff.h"

#include <algorithm>
#include <vector>

namespace {

// Lines with their line feed; the last one may lack it.
std::vector<std::string_view> split_lines(std::string_view text) {
    std::vector<std::string_view> lines;
    size_t start = 0;
    while (start < text.size()) {
        const size_t feed = text.find('\n', start);
        const size_t end = feed == std::string_view::npos ? text.size() : feed + 1;
        lines.push_back(text.substr(start, end - start));
        start = end;
    }
    return lines;
}

// One run of lines that differ: [old_begin, old_end) became [new_begin, new_end).
struct change {
    size_t old_begin, old_end, new_begin, new_end;
};

// The nearest place after a difference where both sides meet again on an equal line: the
// pair (i, j) with the least i + j such that before[i] == after[j]. The output differs from
// its input only around the found places, so the two sides meet again within a few lines.
// Beyond `reach` lines the search gives up and calls one line of each side changed, which
// keeps a file whose every line changed from costing the square of its length.
std::pair<size_t, size_t> meeting_point(const std::vector<std::string_view>& before, size_t i0,
                                        const std::vector<std::string_view>& after, size_t j0) {
    constexpr size_t reach = 100;
    const size_t old_left = before.size() - i0, new_left = after.size() - j0;
    for (size_t sum = 1; sum < old_left + new_left; ++sum) {
        if (sum > reach) return {i0 + 1, j0 + 1};
        const size_t lowest = sum > new_left - 1 ? sum - (new_left - 1) : 0;
        for (size_t i = lowest; i <= std::min(sum, old_left - 1); ++i)
            if (before[i0 + i] == after[j0 + sum - i]) return {i0 + i, j0 + sum - i};
    }
    return {before.size(), after.size()};
}

std::vector<change> changes_between(const std::vector<std::string_view>& before,
                                    const std::vector<std::string_view>& after) {
    std::vector<change> changes;
    size_t i = 0, j = 0;
    while (i < before.size() || j < after.size()) {
        if (i < before.size() && j < after.size() && before[i] == after[j]) {
            ++i;
            ++j;
            continue;
        }
        auto [next_i, next_j] = (i < before.size() && j < after.size())
                                    ? meeting_point(before, i, after, j)
                                    : std::pair{before.size(), after.size()};
        changes.push_back({i, next_i, j, next_j});
        i = next_i;
        j = next_j;
    }
    return changes;
}

// A hunk's range: "START,COUNT", where an empty range names the line before it.
std::string range_text(size_t begin, size_t count) {
    return std::to_string(count == 0 ? begin : begin + 1) + "," + std::to_string(count);
}

void put_line(std::string& out, char mark, std::string_view line) {
    out += mark;
    out.append(line);
    if (line.empty() || line.back() != '\n') out += "\n\\ No newline at end of file\n";
}

}  // namespace

std::string unified_diff(std::string_view before, std::string_view after, const std::string& path,
                         int context) {
    if (before == after) return "";
    if (before.find('\0') != std::string_view::npos || after.find('\0') != std::string_view::npos)
        return "Binary files a/" + path + " and b/" + path + " differ\n";

    const auto old_lines = split_lines(before), new_lines = split_lines(after);
    const std::vector<change> changes = changes_between(old_lines, new_lines);
    const size_t around = static_cast<size_t>(context);
    std::string out = "--- a/" + path + "\n+++ b/" + path + "\n";
    for (size_t first = 0; first < changes.size();) {
        // Changes closer than twice the context share one hunk.
        size_t last = first;
        while (last + 1 < changes.size() &&
               changes[last + 1].old_begin - changes[last].old_end <= 2 * around)
            ++last;
        const size_t lead = std::min(around, changes[first].old_begin);
        const size_t old_begin = changes[first].old_begin - lead;
        const size_t new_begin = changes[first].new_begin - lead;
        const size_t trail = std::min(around, old_lines.size() - changes[last].old_end);
        const size_t old_end = changes[last].old_end + trail;
        const size_t new_end = changes[last].new_end + trail;
        out += "@@ -" + range_text(old_begin, old_end - old_begin) + " +" +
               range_text(new_begin, new_end - new_begin) + " @@\n";
        size_t at = old_begin;
        for (size_t k = first; k <= last; ++k) {
            for (; at < changes[k].old_begin; ++at) put_line(out, ' ', old_lines[at]);
            for (size_t i = changes[k].old_begin; i < changes[k].old_end; ++i) put_line(out, '-', old_lines[i]);
            for (size_t j = changes[k].new_begin; j < changes[k].new_end; ++j) put_line(out, '+', new_lines[j]);
            at = changes[k].old_end;
        }
        for (; at < old_end; ++at) put_line(out, ' ', old_lines[at]);
        first = last + 1;
    }
    return out;
}
