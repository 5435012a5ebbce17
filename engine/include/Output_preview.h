// The bytes finishing writes for one result entry, to be seen before anything is written.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "pack.h"
#include "scanlib_export.h"

// Hands the output bytes of `pack` to `consume` in pieces of at most 1 MiB, exactly as
// finishing writes them (a filter streams its output this way). `consume` returns false
// to stop early. Returns false when the entry has no output (its content released, or an
// unknown operation) or `consume` stopped.
SCANLIB_API bool preview_output(const _pack& pack, const std::function<bool(const char* bytes, size_t count)>& consume);

// The whole output of `pack` in one string, or nullopt when it has none.
SCANLIB_API std::optional<std::string> preview_bytes(const _pack& pack);

// Where the output of an entry differs from its content: the input bytes of one place the
// operation was applied at, and the output bytes written for them.
struct changed_span {
    int64_t old_begin = 0, old_end = 0;
    int64_t new_begin = 0, new_end = 0;

    bool operator==(const changed_span&) const = default;
};

// Every changed span of an entry in file order, and the bytes written for them one after
// another (span k's are the new_end - new_begin bytes after those of the spans before it).
// Outside the spans the output is the content, so this is the whole output without the
// cost of making it.
struct output_changes {
    std::vector<changed_span> spans;
    std::string written;
};

// The changes of `pack`, or nullopt when it has no output.
SCANLIB_API std::optional<output_changes> preview_changes(const _pack& pack);
