#include "walk/ignore_rules.h"

void ignore_rules::add_text(std::string_view text) {
    while (!text.empty()) {
        const size_t end = text.find('\n');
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

    const bool negated = line.front() == '!';
    if (negated) line.remove_prefix(1);
    const bool folder_only = !line.empty() && line.back() == '/';
    if (folder_only) line.remove_suffix(1);
    const bool anchored = line.find('/') != std::string_view::npos;
    if (!line.empty() && line.front() == '/') line.remove_prefix(1);
    if (line.empty()) return;
    // "\#", "\!" and "\ " stay escaped: the glob takes them literally.
    glob_pattern pattern(line, glob_syntax{.braces = false});
    if (!pattern.valid()) return;
    rules_.push_back({std::move(pattern), negated, folder_only, anchored});
}

ignore_rules::verdict ignore_rules::judge(std::string_view relative, std::string_view name,
                                          bool is_folder) const {
    for (auto it = rules_.rbegin(); it != rules_.rend(); ++it) {
        if (it->folder_only && !is_folder) continue;
        if (it->pattern.matches(it->anchored ? relative : name))
            return it->negated ? verdict::kept : verdict::ignored;
    }
    return verdict::none;
}
