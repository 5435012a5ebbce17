// The found ranges of one file as the viewer marks them: sorted, with overlapping ranges
// joined, so that the marks of any row are found by a binary search.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "file_offset.h"

struct byte_range {
    file_offset begin = 0;  // inclusive
    file_offset end = 0;    // exclusive

    bool operator==(const byte_range&) const = default;
};

class Found_marks {
public:
    // In a binary file a range replaces an earlier one with the same begin, so only the
    // later of two such ranges is marked; in a text file every range is marked.
    explicit Found_marks(bool keep_last_per_begin = false);

    // Gathers one range (terms A, B, C in order, each list in order).
    void Add(byte_range range);
    // Applies the same-begin rule, drops what lies outside the content and joins
    // overlapping ranges. Further Add calls start a new gathering.
    void Finish(file_offset content_length);

    // Ranges still marked after the same-begin rule (before joining).
    file_offset RecordedCount() const { return recorded_; }
    // The marks after Finish: sorted, disjoint, overlapping ranges joined. These are the
    // places the viewer steps through.
    const std::vector<byte_range>& Places() const { return joined_; }
    // The parts of the marks that lie in [begin, end), in order, appended to `out`; with
    // `off`, whether each part's place is switched off is appended to it.
    void PartsIn(file_offset begin, file_offset end, std::vector<byte_range>& out,
                 std::vector<bool>* off = nullptr) const;

    // Which places are switched off (finishing leaves them as they are), in the order of
    // Places(); they are drawn apart from the places left on.
    void SetOff(std::vector<bool> off);
    bool IsOff(size_t place) const { return place < off_.size() && off_[place]; }
    size_t OffCount() const;

private:
    bool keep_last_per_begin_;
    std::vector<byte_range> gathered_;
    std::vector<byte_range> joined_;
    std::vector<bool> off_;  // empty: every place on
    file_offset recorded_ = 0;
};
