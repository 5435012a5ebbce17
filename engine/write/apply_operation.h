// Internal to the engine: copying a file's bytes with the operation applied at every range.
#pragma once

#include <string>
#include <vector>

#include "pack.h"
#include "write/byte_sink.h"
#include "write/hit_ranges.h"

// Copies the buffer of an entry to `out` with its operation applied at places handed over
// one by one in file order, so that places found as the file is read are written as they
// come and never kept. A place that begins inside one already applied is passed over.
// The operation must be 0 (Replace), 1 (Insert) or 2 (Delete).
class operation_writer {
public:
    operation_writer(const _pack& pack, byte_sink& out);
    // Applies the operation at [begin, end), cut at the file's end (an empty range is
    // passed over), writing `text` there, or the operation's text as typed when null.
    void place(file_offset begin, file_offset end, const std::string* text);
    // Copies the bytes after the last place.
    void finish();
    // Places the operation was applied at.
    size_t applied() const { return applied_; }

private:
    file_offset apply_rule(file_offset begin, file_offset end, const std::string* text);

    const _pack& pack_;
    byte_sink& out_;
    const char* data_;
    file_offset length_;
    file_offset at_ = 0;  // the first input byte not yet written or passed over
    size_t applied_ = 0;
};

// Writes the buffer of `pack` with its operation applied at every range of `hits`.
void write_with_operation(const _pack& pack, const std::vector<hit_range>& hits, byte_sink& out);
