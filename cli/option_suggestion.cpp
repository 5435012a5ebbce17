/*
 * Suggests the listed option name nearest a mistyped one, by edit distance within a limit that
 * grows with name length.
 */
#include "option_suggestion.h"

#include <algorithm>
#include <vector>

namespace {

// Keeps one row of the distance table: before each inner pass row[j] holds the distance from a's
// first i-1 letters to b's first j, and `diagonal` carries the old row[j-1].
size_t edit_distance(std::string_view a, std::string_view b) {
    std::vector<size_t> row(b.size() + 1);
    for (size_t j = 0; j <= b.size(); ++j) row[j] = j;
    for (size_t i = 1; i <= a.size(); ++i) {
        size_t diagonal = row[0];
        row[0] = i;
        for (size_t j = 1; j <= b.size(); ++j) {
            const size_t above = row[j];
            row[j] = std::min({row[j] + 1, row[j - 1] + 1, diagonal + (a[i - 1] == b[j - 1] ? 0 : 1)});
            diagonal = above;
        }
    }
    return row[b.size()];
}

}  // namespace

std::string nearest_option(std::string_view typed, std::span<const std::string_view> names) {
    std::string_view best;
    size_t best_distance = 0;
    for (std::string_view name : names) {
        const size_t distance = edit_distance(typed, name);
        // A third of the longer name, capped at three: 11 letters allow 3 edits, but 2 letters
        // allow none, so "ab" is never offered for "ac".
        const size_t allowed = std::min<size_t>(3, std::max(typed.size(), name.size()) / 3);
        if (distance > allowed) continue;
        // Strict less-than keeps the earliest of equally near names.
        if (best.empty() || distance < best_distance) {
            best = name;
            best_distance = distance;
        }
    }
    return std::string(best);
}
