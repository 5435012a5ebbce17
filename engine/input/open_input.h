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

// What a walk listed a file as: where to open it and which file it was.
struct listed_file_place {
    int folder_fd;      // the walk's open folder of the file, or AT_FDCWD
    const char* name;   // the file's last name in that folder, or its full path
    bool through_link;  // a link the walk followed on purpose: opened through it
    dev_t device;
    ino_t inode;
};

// Opens a walked file as open_regular_file does, but only as the file the walk listed:
// never through a link the walk did not take itself (O_NOFOLLOW), and with the device and
// inode the walk recorded. -1 when it cannot be opened; `changed` then says whether the
// name now leads to something else (a link, another file, a special file) rather than
// nowhere.
int open_listed_file(const listed_file_place& place, struct stat& info, bool& changed);

// Whether `info` describes the regular file a walk listed as `device` and `inode`.
bool is_listed_file(const struct stat& info, dev_t device, ino_t inode);

// Opens a table row's file by its path: a row a walk listed (_file_::listed) only as
// open_listed_file opens it, any other as open_regular_file does. `changed` as
// open_listed_file sets it; always false for a row the user named.
int open_row_file(const _file_& row, struct stat& info, bool& changed);

// Stores a measured size as the row's length. A file longer than largest_file_length
// stays unmeasured (-1), is marked too large, and false comes back.
bool store_length(_file_& row, file_offset size);
