// Internal to the engine: writing an entry whose search kept no places, finding them
// again while the output is written.
#pragma once

#include <cstddef>
#include <optional>
#include <vector>

#include "pack.h"
#include "write/byte_sink.h"
#include "write/hit_ranges.h"

// Writes the buffer of `pack` to `out` with its operation applied at every place its one
// term is found at, each as soon as it is found: the file's places are never held, however
// many there are. With `fd` (the file open for reading) a mapped
// buffer is searched by reading it in blocks. The number of places applied, or nullopt
// when the search could not run.
std::optional<size_t> write_found_places(const _pack& pack, int fd, byte_sink& out);

// The output of an entry: with its operation applied at the kept places `hits`
// (sorted_hits), or at the places found again when the search kept none. False when the
// places could not be found.
bool write_entry(const _pack& pack, const std::vector<hit_range>& hits, int fd, byte_sink& out);
