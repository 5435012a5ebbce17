// Internal to the engine: copying a file's bytes with the operation applied at every range.
#pragma once

#include <vector>

#include "pack.h"
#include "write/byte_sink.h"
#include "write/hit_ranges.h"

// Writes the buffer of `pack` with its operation applied at every range of `hits`.
// The operation must be 0 (Replace), 1 (Insert) or 2 (Delete).
void write_with_operation(const _pack& pack, const std::vector<hit_range>& hits, byte_sink& out);
