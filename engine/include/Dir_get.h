// Special folders of the desktop.
#pragma once

#include <cstdint>
#include <string>

// Id 5 is the user's documents folder. Returns "" when it cannot be found.
std::string GetFolder(int16_t id);

// The folder the Default mirror tree goes below: the desktop's documents folder when it
// exists; otherwise the one the desktop names (XDG_DOCUMENTS_DIR in user-dirs.dirs) or
// else $HOME/Documents, created. "" when none can be had.
std::string MakeDocumentsFolder();

// The Default mirror tree's root below the documents folder, or "" while there is no
// documents folder (and so no mirror tree). Nothing is created.
std::string DefaultOutputFolder();
