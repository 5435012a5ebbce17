// Special folders of the desktop.
#pragma once

#include <cstdint>
#include <string>

// Id 5 is the user's documents folder. Returns "" when it cannot be found.
std::string GetFolder(int16_t id);
