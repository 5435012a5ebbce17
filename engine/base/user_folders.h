// Internal to the engine: the folder the writer's Default output goes below.
#pragma once

#include <string>

// The folder the Default mirror tree goes below: the desktop's documents folder when it
// exists; otherwise the one the desktop names (XDG_DOCUMENTS_DIR in user-dirs.dirs) or
// else $HOME/Documents, created. "" when none can be had.
std::string MakeDocumentsFolder();
