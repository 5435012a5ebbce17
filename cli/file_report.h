// What gravelkin tells about one file.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "file_row.h"
#include "pack.h"

struct file_report {
    std::string status;  // "OK", "FAIL", "Done" or "Renamed"
    std::string path;    // as shown to the user
    std::string detail;  // FAIL: the reason; Done: the path written; Renamed: the new path
    bool matched = false;  // the search found the terms, whatever the writing did after
    // With --dry-run: the engine's result entry, whose places are printed straight from
    // it (a file may hold millions of them).
    const _pack* places = nullptr;
    // With --diff: the unified diff of the file against its output.
    std::string changes;
    // The file's absolute path, valid while the report is handled (a search reads a
    // matched file's lines from it).
    std::string_view source;
    uint64_t place_count = 0;  // with --diff: the places changed
    int32_t reason = reason_none;  // FAIL of a file not matched: why (skip_reason; an empty file has no match)
    // The encoding the file was read in ("" when it was not read). Named in the report only
    // when it is neither UTF-8 nor bytes, which go without saying.
    std::string encoding;
    int64_t mixed_case_left = 0;  // --preserve-case: places of a mixed shape, left as they are
    // With --recipe: the places each rule took (the first rule's first), up to the last
    // rule that took any.
    std::vector<uint64_t> rule_places{};

    bool is_no_match() const;
    // A FAIL that is trouble: the file could not be searched or written. A file without a
    // match, and an empty file (which cannot hold one), are not.
    bool is_trouble() const;
};
