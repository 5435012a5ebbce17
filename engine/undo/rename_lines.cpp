/*
 * Writes and parses the journal's rename lines. rename_line formats a numbered line holding both
 * paths escaped and joined by one tab. take_rename_line parses "rename" lines into new entries of
 * the record, and status lines into flags on existing entries. It uses a number-to-index map, so a
 * status line must come after the rename line of the same number.
 */
#include "undo/rename_lines.h"

#include <charconv>

#include "undo/manifest_text.h"

std::string rename_line(int64_t number, const std::string& from, const std::string& to) {
    return "rename " + std::to_string(number) + " " + manifest_escaped(from) + "\t" + manifest_escaped(to) + "\n";
}

std::string take_rename_line(std::string_view key, std::string_view value, undo_record& record,
                             std::unordered_map<int64_t, size_t>& renames) {
    const size_t space = key == "rename" ? value.find(' ') : value.size();
    int64_t number = 0;
    const std::string_view digits = value.substr(0, space);
    const auto [end, error] = std::from_chars(digits.data(), digits.data() + digits.size(), number);
    // Trailing characters after the digits, zero and negative numbers are all refused.
    if (error != std::errc() || end != digits.data() + digits.size() || number <= 0) return "cut short or damaged";
    if (key != "rename") {
        const auto known = renames.find(number);
        if (known == renames.end()) return "no such rename listed";
        undo_rename_entry& entry = record.renames[known->second];
        (key == "renamed" ? entry.renamed : entry.undone) = true;
        return "";
    }
    if (space == std::string_view::npos) return "cut short";
    const std::string_view paths = value.substr(space + 1);
    const size_t tab = paths.find('\t');
    // Exactly one tab is allowed, because escaping keeps tabs out of both paths.
    if (tab == std::string_view::npos || paths.find('\t', tab + 1) != std::string_view::npos) return "cut short";
    undo_rename_entry entry;
    entry.number = number;
    entry.from = manifest_unescaped(paths.substr(0, tab));
    entry.to = manifest_unescaped(paths.substr(tab + 1));
    if (entry.from.empty() || entry.to.empty() || entry.from.front() != '/' || entry.to.front() != '/')
        return "a relative path";
    // The index is taken before push_back, so it is the new entry's position; a repeated number
    // fails the emplace.
    if (!renames.emplace(number, record.renames.size()).second) return "a rename listed twice";
    record.renames.push_back(std::move(entry));
    return "";
}
