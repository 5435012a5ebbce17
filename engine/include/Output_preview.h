// The bytes finishing writes for one result entry, to be seen before anything is written.
#pragma once

#include <cstddef>
#include <functional>
#include <optional>
#include <string>

#include "pack.h"

// Hands the output bytes of `pack` to `consume` in pieces of at most 1 MiB, exactly as
// finishing writes them: the writer walks the same function into its file. `consume`
// returns false to stop early. Returns false when the entry has no output (its content
// released, or an unknown operation) or `consume` stopped.
bool preview_output(const _pack& pack,
                    const std::function<bool(const char* bytes, size_t count)>& consume);

// The whole output of `pack` in one string, or nullopt when it has none.
std::optional<std::string> preview_bytes(const _pack& pack);
