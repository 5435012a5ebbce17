// What Open Folder takes from a folder: the choices of the filter step, remembered between
// starts in the user's own settings (never in default.gks).
#pragma once

#include <QString>

#include <string>

#include "Walk.h"

struct FolderFilters {
    QString IncludeGlobs;  // separated by blanks: "*.c *.h"
    QString ExcludeGlobs;  // separated by blanks: "build/** *.o"
    bool SkipIgnored = true;  // version-control folders and what ignore files list
    bool SkipBinary = true;
    bool SkipHidden = true;  // entries whose names begin with "."
    bool FollowLinks = false;  // links to files outside the folder

    // Every file: no globs and no skips, as Open Folder listed before filters existed.
    static FolderFilters EveryFile();
    bool operator==(const FolderFilters&) const = default;
};

FolderFilters LoadFolderFilters();
void SaveFolderFilters(const FolderFilters& filters);

// The folder the next job's outputs go below as the settings file chooses it: the mirror
// tree in the documents folder, or the chosen folder; "" for Overwrite.
std::string ActiveOutputFolder();

// What is wrong with the first invalid glob of `filters` ("The glob a[ is not valid: ...");
// empty when every glob is valid.
QString FolderFiltersError(const FolderFilters& filters);

// The walk options for `filters`: include globs first, then exclude globs (so that an
// exclude wins over an include that matches the same file), and the active output folder
// left out.
walk_options WalkOptionsFor(const FolderFilters& filters);
