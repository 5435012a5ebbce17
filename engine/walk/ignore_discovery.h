// The ignore rules a walked folder inherits from above it, found as git finds them: the
// repository's .gitignore files from its root down to the folder's parent, the
// repository's .git/info/exclude and the user's global excludes file.
#pragma once

#include <string>
#include <vector>

#include "walk/ignore_rules.h"

struct inherited_ignore {
    // The walked folder's path from the folder these rules stand in, with a trailing "/"
    // ("" for the walked folder itself).
    std::string above;
    ignore_rules rules;
};

// For the resolved folder `folder`, lowest-ranking first; none outside a repository. The
// folder's own ignore files are left to the walk, and so is the exclude file when the
// folder is the repository's root and its .git a folder (a linked worktree's or a
// submodule's .git file leads to the exclude file here).
std::vector<inherited_ignore> inherited_ignores(const std::string& folder);

// The global excludes file: core.excludesFile from $XDG_CONFIG_HOME/git/config and then
// ~/.gitconfig (the later one wins), otherwise $XDG_CONFIG_HOME/git/ignore. Git is not run.
std::string global_excludes_file();
