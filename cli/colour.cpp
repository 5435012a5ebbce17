/*
 * Decides whether output to a file descriptor is coloured: an explicit choice wins; otherwise
 * NO_COLOR, a "dumb" TERM or a non-terminal turns colour off.
 */
#include "colour.h"

#include <unistd.h>

#include <cstdlib>
#include <cstring>

bool colour_wanted(colour_choice choice, int fd) {
    if (choice != colour_choice::automatic) return choice == colour_choice::always;
    const char* no_colour = std::getenv("NO_COLOR");
    if (no_colour && *no_colour) return false;
    const char* terminal = std::getenv("TERM");
    if (terminal && std::strcmp(terminal, "dumb") == 0) return false;
    return ::isatty(fd) == 1;
}
