// A file held whole in memory, and the result entry of one matched file.
#pragma once

#include <atomic>
#include <cstdint>
#include <cstdio>
#include <memory>
#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

#include "file_offset.h"
#include "options.h"
#include "scanlib_export.h"

class file_mapping;

// One whole file in memory. Shared by the result entry and every copy of it; released
// once by f_destroy, after which the record stays valid (released set, no data).
struct SCANLIB_API f_buffer final {
    std::FILE* fp = nullptr;  // the handle it was loaded from; owned by the file-table row
    file_offset length = 0;
    char* data = nullptr;
    char* name = nullptr;     // the file's path
    // Set when `data` points into a read-only mapping of the file rather than a heap block.
    std::shared_ptr<file_mapping> mapping;
    bool released = false;

    // What the file looked like on disk when it was loaded (all from the fstat the load
    // read after), so that writing over it can refuse a file that has changed since.
    // -1 = unknown.
    int64_t disk_size = -1;
    int64_t disk_mtime_ns = -1;
    int64_t disk_ctime_ns = -1;
    int64_t disk_inode = -1;
    int64_t disk_device = -1;
    // Set once this program has written over the file: the state above is then that of its
    // own output, whose length need not be the loaded content's.
    bool disk_holds_output = false;
    // The search's read-only descriptor of the file the state above describes, kept for a
    // writer that replaces the file (which then need not open it again); -1 when none.
    // Handed out and closed only through engine/input/buffer_load.h.
    std::atomic<int> held_fd{-1};

    f_buffer() = default;
    // One record per loaded file: a copy would free the same blocks twice.
    f_buffer(const f_buffer&) = delete;
    f_buffer& operator=(const f_buffer&) = delete;
    ~f_buffer();
};

// The result of one matched file: its content, its settings and each term's found ranges
// (begin inclusive, end exclusive, offsets into the whole file).
struct _pack {
    std::shared_ptr<f_buffer> buffer;
    options opts;
    std::vector<file_offset> begins[3];
    std::vector<file_offset> ends[3];
    // The bytes to write at a place when they are not the operation's text as typed: a
    // pattern's group references filled in, or the text in a UTF-16 file's encoding.
    // (begin, bytes) pairs sorted by begin, one per begin; empty for most entries.
    std::vector<std::pair<file_offset, std::string>> place_texts;
    // The begins of the places the user switched off, sorted: finishing leaves them as
    // they are. Empty (every place on) unless the user chose.
    std::vector<file_offset> switched_off;
    // Set when the search only made sure the file matches and kept none of its places, for
    // a job that writes each file in one go: the writer finds them again as it writes, so
    // that a file's millions of places never sit in memory at once.
    bool places_found_by_writer = false;
    // The encoding the file was read in, as the search reported it ("UTF-8", "CP1252", ...).
    std::string encoding;
    // Places of a case-preserving term whose shape fits no identifier style (mixed case):
    // left as they are, and only counted.
    int64_t mixed_case_left = 0;
    // For the entry of a row of several rules: the rule (0 = the first) each place of
    // term A came from, in list order. Empty for the entry of a single rule.
    std::vector<int32_t> place_rules;
};

using result_map_type = std::unordered_map<std::string, _pack>;
