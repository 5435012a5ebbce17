// Internal to the engine: filling a file buffer from an open descriptor.
#pragma once

#include <sys/stat.h>
#include <sys/types.h>

#include <cstdint>
#include <memory>

#include "pack.h"

// Records what `info` says about the file and reads the buffer's `length` bytes from
// `position` on. Returns 0, or -1 when the file no longer holds that many bytes (the rest
// of the block is then zeroed).
int32_t f_load_descriptor(f_buffer& buffer, int fd, const struct stat& info, off_t position);

// A buffer of `length` bytes with a name and no content block yet, to be read into by
// f_load_descriptor (after allocating `data`) or mapped by f_map_descriptor.
std::shared_ptr<f_buffer> f_create_unfilled(file_offset length);

// Makes the buffer a read-only mapping of the whole file `info` describes (its length must
// be the file's size) and records what `info` says about the file. False when the system
// refuses the mapping: the buffer is left as it was, to be read instead.
bool f_map_descriptor(f_buffer& buffer, int fd, const struct stat& info);
