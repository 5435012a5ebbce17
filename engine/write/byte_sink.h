// Internal to the engine: where the writer's output bytes go.
#pragma once

#include <cstddef>

#include "file_offset.h"

// Where the output bytes of an entry go: the file being written, or a preview's reader.
// Once failed() is true every further byte is dropped.
class byte_sink {
public:
    virtual ~byte_sink() = default;
    virtual void put(const char* bytes, size_t count) = 0;
    virtual void put_zeros(size_t count) = 0;
    virtual bool failed() const = 0;
    // Told where the walk applies the operation: before the rule at the place that begins
    // at input offset `begin` writes, and after it, with the input offset it goes on from.
    virtual void place_begins(file_offset /*begin*/) {}
    virtual void place_ends(file_offset /*end*/) {}
};
