// Colour in gravelkin's text output: when to use it and the terminal codes it uses.
#pragma once

#include "command_line.h"

// Whether output to `fd` is coloured: always with --color always, never with --color
// never; with auto only when `fd` is a terminal that is not "dumb" and NO_COLOR is unset
// or empty.
bool colour_wanted(colour_choice choice, int fd);

namespace colour_code {
inline constexpr const char* ok = "\033[32m";       // green
inline constexpr const char* done = "\033[1;32m";   // bold green
inline constexpr const char* fail = "\033[31m";     // red
inline constexpr const char* path = "\033[35m";     // magenta
inline constexpr const char* reset = "\033[0m";
}  // namespace colour_code
