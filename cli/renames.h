// The renames of a --rename job: planned from the listed files before anything is
// written, shown as git shows renames in a diff, and carried out after the contents.
#pragma once

#include <string>
#include <string_view>
#include <unordered_map>
#include <utility>
#include <vector>

#include "Rename_plan.h"
#include "command_line.h"
#include "folder_walk.h"

class job_renames {
public:
    // The plan for the files of `walked`, each below the PATH argument it was found under.
    job_renames(const cli_request& request, const std::vector<input_file>& walked);

    const rename_plan& plan() const { return plan_; }
    // `full` (an absolute path of the plan) as the user named it: below its PATH argument.
    std::string shown(const std::string& full) const;
    // One line per conflict: "PATH: why [OTHER]".
    std::vector<std::string> conflict_lines() const;
    // The final path of a file the plan moves (its own name or a folder's changes); null
    // for one that stays.
    const std::string* moved_to(const std::string& full) const;
    // The moved files, in the order listed.
    const std::vector<std::pair<std::string, std::string>>& moved() const { return plan_.moved_files; }

private:
    rename_plan plan_;
    std::unordered_map<std::string, std::string> moved_;
    std::vector<std::pair<std::string, std::string>> prefixes_;  // (full, shown) folder prefixes
};

// A git diff of a file that moves from OLD to NEW (relative paths), its content changing
// from `before` to `after` (or not): "diff --git", "rename from", "rename to" and the
// hunks, so that git apply renames it.
std::string rename_diff(std::string_view before, std::string_view after, const std::string& old_path,
                        const std::string& new_path);
