// The per-file search.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <utility>
#include <vector>

#include "Scan_job.h"
#include "file_row.h"
#include "pack.h"
#include "search/utf16_text.h"

class read_scratch;

// Where a term's places go when they are not kept: each one as it is found, in file order,
// with the bytes to write there when places carry their text (else null). A file may hold
// millions of places; a consumer that applies them at once needs no memory for them. It
// may throw scan::enough_places to end the search with the file matched.
using place_consumer = std::function<void(file_offset begin, file_offset end, const std::string* text)>;

struct analyze {
    _file_ row;
    scan_job::state* job = nullptr;  // whose result map a match goes to; null = the default job's
    int fd = -1;  // the file, open for reading while it is searched; -1 when not known
    std::optional<_pack>* entry_out = nullptr;  // when set, a match's entry goes here instead
    // The worker's scratch block, which the buffer's bytes may lie in: a match's entry takes
    // the block over, a failed search hands it back. Null when the buffer owns its bytes.
    read_scratch* scratch = nullptr;
    // Whether a match's entry keeps the file's bytes; if not, its buffer is released as the
    // entry is made (places only).
    bool keep_bytes = true;
    // Without keep_bytes: whether a match's entry keeps the bytes all the same when they
    // lie in the scratch block (a copy, or the block itself).
    bool keep_read_bytes = false;
    // How many places (hits of all terms together) the search may keep in memory; one
    // more fails the row "too many places".
    int64_t place_room = INT64_MAX;
    // When set, a chain of one term hands its places here and keeps none (found stays
    // empty); `handed` counts them. Chains of more terms keep their places as ever.
    const place_consumer* consumer = nullptr;
    int64_t handed = 0;
    std::vector<std::pair<file_offset, file_offset>> taken;
    std::vector<std::pair<file_offset, file_offset>> found[3];
    file_text_form text;  // the loaded file's form (byte-order mark)
    std::vector<std::pair<file_offset, std::string>> place_texts;  // becomes _pack::place_texts
    int64_t mixed_case_left = 0;  // becomes _pack::mixed_case_left
    std::vector<int32_t> place_rules;  // becomes _pack::place_rules
};

// Splits bytes into lines for the Each Line mode. The lines point into the split bytes
// themselves (a file's mapping, or its buffer): nothing is copied.
struct make_lines {
    struct str {
        const char* chars = nullptr;
        file_offset len = 0;
    };

    uint8_t line_code = 1;  // 0 CR LF, 1 LF, 2 CR, 3 detect, 4 no line ending
    std::vector<str> lines;
    file_offset win_begin = 0;
    file_offset win_end = 0;

    static uint8_t detect_line_code(const char* bytes, file_offset count);
    // Sets line_code (detected when `code` is 3) and calls `visit` with every line, in
    // order, without keeping them.
    void each_line(const char* bytes, file_offset count, uint8_t code,
                   const std::function<void(const str&)>& visit);
    // The same, keeping every line in `lines`.
    void split(const char* bytes, file_offset count, uint8_t code);
};

int32_t search_file(analyze& record);
// Runs the term chain over the part of the loaded `buffer` the row's settings select (the
// whole file, its block, or each line's window); whether the file matched. Neither loads
// nor releases the buffer, so several rules may search the same bytes.
bool chain_over_file(analyze& record, const f_buffer& buffer);
bool chain_over_lines(analyze& record, const f_buffer& buffer);
// Searches the loaded bytes of an entry whose search kept no places
// (_pack::places_found_by_writer) again, handing each place of its one term to `consumer`
// as it is found. With `fd` (the file open for reading) a mapped buffer is read in blocks.
// False when the bytes are gone or the search could not run.
bool find_places_again(const _pack& pack, int fd, const place_consumer& consumer);
