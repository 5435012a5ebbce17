// One row of the engine's file table. Built by the host, filled in by the engine.
#pragma once

#include <atomic>
#include <cstdint>
#include <cstdio>
#include <memory>
#include <string>
#include <type_traits>
#include <vector>

#include "file_offset.h"
#include "options.h"

// Why a row ended without a match. Kept beside `length` and `result`, whose meaning it
// does not change, so hosts can tell the user why a file failed.
enum skip_reason : int32_t {
    reason_none = 0,
    reason_cannot_open,   // missing, unreadable, or not a regular file
    reason_empty,
    reason_too_large,     // longer than the address space can hold (largest_file_length)
    reason_over_budget,   // would push the search past its memory budget
    reason_no_match,
    reason_changed,          // not the file that was measured any more (read back as it was)
    reason_too_many_places,  // its found places would push the search past its memory budget
    reason_same_file,        // another row of the job names the same file (see `same_file`)
    reason_invalid_pattern,  // a pattern term that does not compile
    reason_pattern_limit,    // matching a pattern ran into one of its limits
    reason_binary,           // left out unsearched: a binary file where the row asked (skip_binary)
    reason_changed_while_searching,  // a mapped file that shrank while it was searched
    reason_changed_since_listing,    // a walked name that now leads to another file or a link
    reason_cannot_encode,  // the text to write holds a character the file's encoding lacks (see `reason_detail`)
};

// The text a host shows for a reason ("" for reason_none).
inline const char* skip_reason_text(int32_t reason) {
    switch (reason) {
    case reason_cannot_open: return "could not be opened";
    case reason_empty: return "empty";
    case reason_too_large: return "too large";
    case reason_over_budget: return "over memory budget";
    case reason_no_match: return "no match";
    case reason_changed: return "changed since search";
    case reason_too_many_places: return "too many places";
    case reason_same_file: return "same file as";
    case reason_invalid_pattern: return "invalid pattern";
    case reason_pattern_limit: return "pattern match limit reached";
    case reason_binary: return "binary";
    case reason_changed_while_searching: return "changed while searching";
    case reason_changed_since_listing: return "changed since listing";
    case reason_cannot_encode: return "cannot encode";
    default: return "";
    }
}

// The file a folder walk listed under a row's path. A row that carries one is opened only
// as that file: never through a link the walk did not follow on purpose, and only with the
// device and inode the walk recorded; a name that leads elsewhere fails
// reason_changed_since_listing. All zero for a row the user named: opened by its path.
struct listed_identity {
    uint64_t device = 0;
    uint64_t inode = 0;
    bool through_link = false;  // the walk followed a link to the file on purpose

    bool known() const { return device != 0 || inode != 0; }
};

struct _file_ {
    std::string path;         // the file's full path
    int32_t index = 0;        // the row's sequence number
    std::FILE* fp = nullptr;  // open while the engine works on the row
    file_offset length = -1;  // bytes; -1 = not measured or not openable
    int32_t result = -1;      // 1 matched, -1 not searched, skipped or failed
    options opts;
    int32_t reason = reason_none;  // see skip_reason
    std::string same_file;    // reason_same_file: the path of the row that has the file
    std::string reason_detail;  // reason_cannot_encode: the character and the encoding
    std::string encoding;     // the encoding its search read it in ("" until searched)
    // Leave the file out unsearched (reason_binary) when its first 64 KiB hold a binary
    // byte: a folder walk's binary skip, done on the bytes the search loads anyway.
    bool skip_binary = false;
    listed_identity listed;   // set by a host that listed the row by walking a folder
    // Several rules searched together over the file in one pass (a recipe), in order; null
    // for the usual row, searched with `opts` alone. The rules' places are merged into one
    // entry whose every place carries the bytes its rule writes there.
    std::shared_ptr<const std::vector<options>> rules;
};

// The engine writes `length`, `result` and `reason` of a row while a host thread may poll
// them; both sides go through these so every access is a single atomic operation.
template <class Field>
Field row_peek(const Field& field) {
    static_assert(std::atomic_ref<Field>::is_always_lock_free);
    return std::atomic_ref<Field>(const_cast<Field&>(field)).load(std::memory_order_relaxed);
}
template <class Field>
void row_poke(Field& field, std::type_identity_t<Field> value) {
    std::atomic_ref<Field>(field).store(value, std::memory_order_relaxed);
}

// The text a host shows for why a row ended without a match ("" when it matched).
inline std::string row_failure_text(const _file_& row) {
    const int32_t reason = row_peek(row.reason);
    if (reason == reason_same_file) return "same file as " + row.same_file;
    if (reason == reason_cannot_encode) return "cannot encode " + row.reason_detail;
    return skip_reason_text(reason);
}
