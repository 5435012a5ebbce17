// The walk's rules that depend on an entry's name and place alone: include/exclude globs,
// version-control folders and the writer's temporary files.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "walk/glob.h"
#include "Walk.h"

// Include globs ("*.c") and exclude globs ("!build/**") in the order given. The last glob
// that matches a path decides; when any include glob exists, a file no glob takes back is
// left out. A glob without "/" matches an entry's name at any depth, one with "/" the
// whole path from the walked folder (a leading "/" only anchors).
class glob_filter {
public:
    explicit glob_filter(const std::vector<walk_glob>& globs);

    bool takes_file(std::string_view relative, std::string_view name) const;
    // Folders are only ever left out by an exclude glob, so that include globs such as
    // "*.c" still reach the files below.
    bool leaves_out_folder(std::string_view relative, std::string_view name) const;

private:
    struct glob {
        glob_pattern pattern;
        bool exclude = false;
        bool by_name = false;
    };
    friend std::string walk_glob_error(const walk_glob& glob);
    // The glob a walk glob's text stands for: "!" and a leading "/" taken off.
    static glob read(const walk_glob& given);
    const glob* last_match(std::string_view relative, std::string_view name) const;

    std::vector<glob> globs_;
    bool has_include_ = false;
};

// Folders of version-control systems (.git, .hg, .svn, _darcs, .bzr, CVS).
bool is_version_control_name(std::string_view name);

// The writer's temporary files: ".gravelkin-<pid>-<n>.tmp".
bool is_writer_temp_name(std::string_view name);
