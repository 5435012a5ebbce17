// Internal to the engine: opening and measuring input files without ever blocking on
// special ones.
#pragma once

#include <fcntl.h>
#include <sys/stat.h>

#include <cstdint>
#include <string>

#include "file_row.h"

// Opens `path` read-only when it is a regular file and fills `info` from it; returns the
// descriptor, or -1 for anything that is missing, unreadable or not a regular file. With
// a folder descriptor, `path` is a name in that folder.
int open_regular_file(const char* path, struct stat& info, int folder_fd = AT_FDCWD);

// Stores a measured size as the row's length. A file longer than largest_file_length
// stays unmeasured (-1), is marked too large, and false comes back.
bool store_length(_file_& row, file_offset size);
