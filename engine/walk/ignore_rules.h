// The rules of one folder's ignore files (.gitignore, .ignore, .git/info/exclude).
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "walk/glob.h"

class ignore_rules {
public:
    // Adds the rules of an ignore file's text; rules added later win over earlier ones.
    // Understood: blank lines and "#" comments, "!" to take a path back, a trailing "/"
    // for folders only, a "/" at the start or in the middle to anchor a rule to this
    // folder (otherwise it matches a name at any depth), "*", "?", "[...]", "**", and a
    // backslash before a leading "#" or "!" or a trailing space. Braces are plain bytes,
    // and a line that is no valid glob (an unclosed "[", say) is left out, as git does.
    void add_text(std::string_view text);
    bool empty() const { return rules_.empty(); }

    enum class verdict { none, ignored, kept };
    // What the last rule matching the entry says. `relative` is the entry's path from
    // this folder, `name` its last level.
    verdict judge(std::string_view relative, std::string_view name, bool is_folder) const;

private:
    struct rule {
        glob_pattern pattern;
        bool negated = false;
        bool folder_only = false;
        bool anchored = false;
    };
    void add_line(std::string_view line);

    std::vector<rule> rules_;
};
