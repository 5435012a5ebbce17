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
inline constexpr const char* bold = "\033[1m";
inline constexpr const char* line_number = "\033[32m";  // green
inline constexpr const char* found = "\033[1;31m";       // bold red: a found place
inline constexpr const char* hunk = "\033[36m";     // cyan
inline constexpr const char* reset = "\033[0m";
}  // namespace colour_code
