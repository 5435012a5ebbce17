// Internal to the engine: filling a file buffer from an open descriptor.
#pragma once

#include <sys/stat.h>
#include <sys/types.h>

#include <cstdint>

#include "pack.h"

// Records what `info` says about the file and reads the buffer's `length` bytes from
// `position` on. Returns 0, or -1 when the file no longer holds that many bytes (the rest
// of the block is then zeroed).
int32_t f_load_descriptor(f_buffer& buffer, int fd, const struct stat& info, off_t position);
