// Internal to the engine: the term chain shared by the three search modes, and loading a
// row's file.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>

#include "search/file_search.h"

// A run of the file's bytes to search: `bytes` is where they sit in memory (the file
// buffer), `offset` is where the first one sits in the file. When the buffer maps the file,
// `fd` is the file open for reading, so that a long run may be read in blocks instead of
// through the mapping's pages; else -1.
struct search_window {
    file_offset offset = 0;
    const char* bytes = nullptr;
    file_offset length = 0;
    int fd = -1;
};

// Hands every window of a search to `visit`, in file order.
using window_source = std::function<void(const std::function<void(const search_window&)>& visit)>;

// Runs terms A, B and C (as far as the links reach) over the windows. The file matches
// when the And/Or condition over "the term was found" holds, And binding tighter than Or.
// On a match the kept hits of every term are in record.found; returns whether it matched.
bool run_term_chain(analyze& record, const window_source& windows);

// Runs the term chain of the row's settings over the part of the loaded `buffer` they
// select (the whole file, the block, or each line's window); returns whether it matched.
// Neither loads nor releases the buffer, so several rules may search the same bytes.
bool chain_over_scope(analyze& record, const f_buffer& buffer);
bool chain_over_lines(analyze& record, const f_buffer& buffer);

// The per-file search over a buffer the caller has already loaded with the row's file (or,
// when `buffer` is null, loaded from the row's handle as search_file does).
int32_t search_loaded(analyze& record, std::shared_ptr<f_buffer> buffer);

// Creates, names and loads the row's file buffer, unless `buffer` already holds it. On
// failure the buffer is released, the row's reason says why and false comes back.
bool load_row(analyze& record, std::shared_ptr<f_buffer>& buffer);

// Releases the buffer, records that the file did not match, and returns -1.
int32_t fail_search(analyze& record, std::shared_ptr<f_buffer>& buffer, int32_t reason);
