// One matched file as a review holds it: its result entry (whose bytes stay in memory
// until the review ends, so that stepping from change to change never reads the file
// again) and its changes, each one place the operation was applied at.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "file_row.h"
#include "pack.h"

struct review_change {
    file_offset old_begin = 0;  // the bytes the place covers in the file
    file_offset old_end = 0;
    std::string new_text;       // the bytes written for them
    uint64_t line = 1;          // the line old_begin lies in, from 1
};

struct review_file {
    std::string shown;  // the name shown to the user
    std::string path;   // absolute
    _pack entry;
    std::vector<review_change> changes;  // in file order

    std::string_view bytes() const;
    std::string_view old_text(const review_change& change) const;
};

// The file's changes, as finishing would make them with every place on; `entry` must hold
// its bytes. Lines are counted once, in one pass over the file.
std::vector<review_change> changes_of(const _pack& entry);

// The entry with every place but those in `accepted` (begins, sorted) switched off, so
// that finishing writes exactly the accepted changes.
void keep_only(_pack& entry, const std::vector<file_offset>& accepted);
