// Internal to the engine: the output of an entry in pieces, as the writer makes it.
#pragma once

#include <cstddef>
#include <functional>

#include "Output_preview.h"

// Hands the output bytes of `pack` to `consume` in pieces of at most 1 MiB, exactly as
// finishing writes them: the writer walks the same function into its file. `consume`
// returns false to stop early. Returns false when the entry has no output (its content
// released, or an unknown operation) or `consume` stopped.
bool preview_output(const _pack& pack, const std::function<bool(const char* bytes, size_t count)>& consume);
