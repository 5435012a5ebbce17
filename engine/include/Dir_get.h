// Special folders of the desktop.
#pragma once

#include <cstdint>
#include <string>

#include "scanlib_export.h"

// Id 5 is the user's documents folder. Returns "" when it cannot be found.
SCANLIB_API std::string GetFolder(int16_t id);

// The Default mirror tree's root below the documents folder, or "" while there is no
// documents folder (and so no mirror tree). Nothing is created.
SCANLIB_API std::string DefaultOutputFolder();
