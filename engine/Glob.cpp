/*
 * Matches shell-style patterns by walking pattern and path together from the left. match_from
 * takes one pattern element per step and recurses at each `*` or whole-level `**` to try every
 * place the rest could start. match_set decides a bracket set. A "/" in the path is matched only
 * by a "/" in the pattern, plain or escaped, or by a whole-level `**`.
 */
#include "Glob.h"

#include <cstddef>

namespace {

// Matches the set that starts at pattern[at] ("[") against `byte`. Returns the position
// after the closing "]", or 0 when the set is not closed (the "[" is then a plain byte).
size_t match_set(std::string_view pattern, size_t at, unsigned char byte, bool& matched) {
    size_t k = at + 1;
    const bool negated = k < pattern.size() && (pattern[k] == '!' || pattern[k] == '^');
    if (negated) ++k;
    bool found = false;
    // The first byte after "[" or "[!" is a member even when it is "]", so "[]a]" matches "]" or
    // "a".
    for (bool first = true; k < pattern.size() && (first || pattern[k] != ']'); first = false) {
        unsigned char low = static_cast<unsigned char>(pattern[k]);
        if (low == '\\' && k + 1 < pattern.size()) low = static_cast<unsigned char>(pattern[++k]);
        unsigned char high = low;
        // A "-" just before the closing "]" is a plain member: "[a-]" holds "a" and "-".
        if (k + 2 < pattern.size() && pattern[k + 1] == '-' && pattern[k + 2] != ']') {
            high = static_cast<unsigned char>(pattern[k + 2]);
            k += 2;
        }
        if (low <= byte && byte <= high) found = true;
        ++k;
    }
    if (k >= pattern.size()) return 0;
    // A set never matches "/", even when negated, so "[!a]" stays within one level.
    matched = found != negated && byte != '/';
    return k + 1;
}

// A "**" that makes up a whole level of the pattern.
bool is_any_levels(std::string_view pattern, size_t p) {
    return pattern.compare(p, 2, "**") == 0 && (p == 0 || pattern[p - 1] == '/') &&
           (p + 2 == pattern.size() || pattern[p + 2] == '/');
}

bool match_from(std::string_view pattern, size_t p, std::string_view path, size_t s) {
    while (p < pattern.size()) {
        const char c = pattern[p];
        if (c == '*' && is_any_levels(pattern, p)) {
            if (p + 2 == pattern.size()) return true;  // "a/**": everything below
            // "**/rest": rest here, or after any later "/" of the path.
            for (size_t at = s; at <= path.size(); ++at)
                if ((at == s || path[at - 1] == '/') && match_from(pattern, p + 3, path, at)) return true;
            return false;
        }
        // A run of stars acts as one; the loop below lets it take 0, 1, 2… bytes, giving up at the
        // path's end or just before a "/".
        if (c == '*') {
            while (p < pattern.size() && pattern[p] == '*') ++p;
            for (size_t at = s;; ++at) {
                if (match_from(pattern, p, path, at)) return true;
                if (at == path.size() || path[at] == '/') return false;
            }
        }
        // Every element left from here on needs one path byte, so a used-up path fails.
        if (s == path.size()) return false;
        const unsigned char byte = static_cast<unsigned char>(path[s]);
        if (c == '?') {
            if (byte == '/') return false;
            ++p;
        } else if (c == '[') {
            bool matched = false;
            const size_t after = match_set(pattern, p, byte, matched);
            // An unclosed "[" matches only a "[" byte.
            if (after == 0) {
                if (byte != '[') return false;
                ++p;
            } else {
                if (!matched) return false;
                p = after;
            }
        } else {
            size_t literal = p;
            // A backslash that ends the pattern stays a literal backslash.
            if (c == '\\' && p + 1 < pattern.size()) literal = p + 1;
            if (static_cast<unsigned char>(pattern[literal]) != byte) return false;
            p = literal + 1;
        }
        ++s;
    }
    return s == path.size();
}

}  // namespace

bool glob_match(std::string_view pattern, std::string_view path) {
    return match_from(pattern, 0, path, 0);
}
