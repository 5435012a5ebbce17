// Internal to the engine: what a new output file takes from its input.
#pragma once

#include <sys/stat.h>

#include <string>

#include "pack.h"

// The input file of a new output, opened at `path` when it is still the file the search
// loaded (by device and inode, where recorded); its status in `status`. -1 otherwise.
int open_output_source(const std::string& path, const f_buffer& loaded, struct stat& status);
// The permission bits a new output of `input` is made with.
mode_t output_creation_mode(const struct stat& input);
// Gives the new output open at `new_fd` the mode bits of its input (open at `input_fd`,
// with status `input`), its owner and group where the process may, and its extended
// attributes where the output's file system holds them.
void keep_input_traits(int new_fd, int input_fd, const struct stat& input);
