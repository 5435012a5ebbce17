// Internal to the engine: the work the searching call does on one row, for callers that
// take files one at a time.
#pragma once

#include <sys/stat.h>

#include <optional>

#include "job/scan_job_state.h"
#include "file_row.h"
#include "pack.h"

// A row's file opened (open_regular_file) and measured by the caller.
struct opened_file {
    int fd;
    struct stat info;
    // The whole file is already in the worker's scratch block (read_scratch), `info.st_size`
    // bytes of it, and `info` holds no more than its kind, size and identity: for a search
    // that keeps no bytes, which needs nothing else of the file.
    bool preloaded = false;
};

// Searches one measured row: its file as `opened` gives it (the search takes over the
// descriptor), else opened by its path. A match's entry goes to `entry_out` when given,
// else to the job's result map. Without `keep_bytes` a match's entry holds its places
// only: its buffer is released at once (no copy of the bytes, no descriptor kept, the
// format left as set), unless `keep_read_bytes` and the file was read whole into the
// worker's scratch block: then it keeps those bytes. With `first_place_only` a search of
// one term ends at its first place and its entry keeps none (_pack::places_found_by_writer).
// Returns false when a stop came while the row waited for its turn: it is left as it was.
bool search_row(scan_job::state& job, _file_& row, std::optional<_pack>* entry_out = nullptr,
                const opened_file* opened = nullptr, bool keep_bytes = true, bool keep_read_bytes = false,
                bool first_place_only = false);
