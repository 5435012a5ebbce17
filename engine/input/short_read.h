// Internal to the engine: whether a read that comes back short has met the end of a file.
#pragma once

#include <sys/types.h>

// True when `fd`, a file on `device`, lies on a file system that serves regular files
// whole through the page cache (ext2/3/4, XFS, Btrfs, F2FS, tmpfs, overlayfs): there a read
// returns fewer bytes than asked only at the end of the file. Elsewhere (network and
// user-space file systems, /proc and /sys, whose files claim no size or give a page at a
// time) it may stop short anywhere. Looked up once per device on each thread.
bool short_read_ends_file(int fd, dev_t device);
