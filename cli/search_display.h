// How search mode (terms and no operation) shows what it finds.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>

struct search_display {
    size_t before = 0;         // -B / -C: lines shown before each matching line
    size_t after = 0;          // -A / -C: lines shown after it
    bool count = false;        // -c: the number of matching lines per file instead
    bool stats = false;        // --stats: files, places, bytes and time at the end
    bool column = false;       // --column: the column of the first place on each line
    uint64_t max_count = 0;    // --max-count: matching lines shown per file; 0 is no limit
    // --max-columns: longer lines are cut around their first place; 0 is no limit. Unset:
    // 200 on a terminal, no limit elsewhere.
    std::optional<size_t> max_columns;
};
