/*
 * Parses ignore-file text into rules, one per line. A path is judged by the last rule that matches
 * it, so later lines override earlier ones. Patterns holding a "/" are matched against the whole
 * relative path, others against the name alone.
 */
#include "Ignore_rules.h"

#include "Glob.h"

void ignore_rules::add_text(std::string_view text) {
    while (!text.empty()) {
        const size_t end = text.find('\n');
        // Text ending in a newline stops with nothing left, adding no extra line; a last line
        // without one is still added.
        add_line(text.substr(0, end));
        if (end == std::string_view::npos) break;
        text.remove_prefix(end + 1);
    }
}

void ignore_rules::add_line(std::string_view line) {
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    // Trailing spaces go, unless a backslash keeps the last one.
    while (!line.empty() && line.back() == ' ' && !(line.size() >= 2 && line[line.size() - 2] == '\\'))
        line.remove_suffix(1);
    if (line.empty() || line.front() == '#') return;

    rule added;
    if (line.front() == '!') {
        added.negated = true;
        line.remove_prefix(1);
    }
    if (!line.empty() && line.back() == '/') {
        added.folder_only = true;
        line.remove_suffix(1);
    }
    // Found after the trailing "/" is cut, so "build/" stays unanchored and matches at any depth,
    // while "/build" or "a/b" match only from the root.
    added.anchored = line.find('/') != std::string_view::npos;
    if (!line.empty() && line.front() == '/') line.remove_prefix(1);
    // A line that was only "!", "/" or "!/" adds no rule.
    if (line.empty()) return;
    added.pattern = line;  // "\#", "\!" and "\ " stay escaped: the matcher takes them literally
    rules_.push_back(std::move(added));
}

ignore_rules::verdict ignore_rules::judge(std::string_view relative, std::string_view name,
                                          bool is_folder) const {
    for (auto it = rules_.rbegin(); it != rules_.rend(); ++it) {
        if (it->folder_only && !is_folder) continue;
        if (glob_match(it->pattern, it->anchored ? relative : name))
            return it->negated ? verdict::kept : verdict::ignored;
    }
    return verdict::none;
}
