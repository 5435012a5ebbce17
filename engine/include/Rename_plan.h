// Renaming the files and folders whose names hold the terms, in the same job as their
// contents: the whole plan is made and checked before anything is written, and carried out
// after the contents, deepest entry first.
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "options.h"
#include "scanlib_export.h"

class undo_journal;

// A file the job takes: its path, and where in it the part below the walked folder begins
// (only that part's names may change; for a file named by itself, its last name).
struct rename_source {
    std::string path;
    size_t below = 0;
};

struct rename_step {
    std::string from;        // the entry's path when it is renamed (its folders not yet renamed)
    std::string to;          // beside it, under the new name
    std::string final_path;  // where it stands once every step of the plan is done
};

// Why an entry cannot be renamed as planned: `reason`, followed by `other` when it names a
// second path (the entry that would take the same path, or the one that stands there).
struct rename_conflict {
    std::string path;
    std::string reason;
    std::string other;
};

struct rename_plan {
    std::vector<rename_step> steps;           // deepest first
    std::vector<rename_conflict> conflicts;   // a plan with any is not run
    // The path each file of the sources ends up at, when its own name or a folder's changes.
    std::vector<std::pair<std::string, std::string>> moved_files;
};

// The plan for `files` with the settings' terms and replacement (case rules included).
// Conflicts: two entries that would get the same path, a new name that exists already, a
// new name holding "/" or a zero byte (or empty, "." or ".."), or one longer than its
// file system allows.
SCANLIB_API rename_plan plan_renames(const std::vector<rename_source>& files, const options& opts);

// The new form of one name, or the name itself when no term is found in it.
SCANLIB_API std::string renamed_name(const std::string& name, const options& opts);

// Carries out the plan's steps in order, each listed in `journal` (when given) before it is
// done. Never renames over an existing entry. `each` hears every step, with "" or why it
// failed; the first failure stops the rest.
SCANLIB_API bool run_renames(const rename_plan& plan, undo_journal* journal,
                             const std::function<void(const rename_step&, const std::string& failure)>& each);
