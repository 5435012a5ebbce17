// Internal to the engine: filling a file buffer from an open descriptor.
#pragma once

#include <sys/stat.h>
#include <sys/types.h>

#include <cstdint>
#include <cstdio>
#include <memory>
#include <string>

#include "pack.h"

// A buffer of `length` bytes for the file open as `fp`, not yet loaded; null when memory
// runs out.
std::shared_ptr<f_buffer> f_create(std::FILE* fp, file_offset length);
// Keeps the file's path in the buffer; returns the length, or -1 when it cannot.
file_offset f_attach_name(f_buffer* buffer, const std::string& path);
// Reads the file's bytes into the buffer; returns 0, or -1 when they cannot be read.
int32_t f_load(f_buffer* buffer);

// Records what `info` says about the file and reads the buffer's `length` bytes from
// `position` on. Returns 0, or -1 when the file no longer holds that many bytes (the rest
// of the block is then zeroed).
int32_t f_load_descriptor(f_buffer& buffer, int fd, const struct stat& info, off_t position);

// A buffer of `length` bytes named `name` (empty until a path is attached) and with no
// content block yet, to be read into by f_load_descriptor (after allocating `data`) or
// mapped by f_map_descriptor; null when memory runs out.
std::shared_ptr<f_buffer> f_create_unfilled(file_offset length, const std::string& name = {});

// Makes the buffer a read-only mapping of the whole file `info` describes (its length must
// be the file's size) and records what `info` says about the file. False when the system
// refuses the mapping: the buffer is left as it was, to be read instead.
bool f_map_descriptor(f_buffer& buffer, int fd, const struct stat& info);

// Keeps the descriptor `fd` of the loaded file with the buffer, unless too many are kept
// already (a share of the process's limit on open files). True when the buffer took it.
bool f_hold_descriptor(f_buffer& buffer, int fd);
// The descriptor the buffer keeps, handed over to the caller (who closes it), or -1.
int f_take_descriptor(f_buffer& buffer);
// Closes the descriptor the buffer keeps, if any.
void f_close_descriptor(f_buffer& buffer);

// Whether the buffer's bytes can no longer be trusted: it maps a file that shrank while it
// was mapped, and the lost part reads as zeros.
bool f_damaged(const f_buffer& buffer);
