#include "Found_marks.h"

#include <algorithm>

Found_marks::Found_marks(bool keep_last_per_begin) : keep_last_per_begin_(keep_last_per_begin) {}

void Found_marks::Add(byte_range range) { gathered_.push_back(range); }

void Found_marks::Finish(file_offset content_length) {
    // A stable sort keeps ranges of equal begin in gathering order, so the last of each
    // group is the one gathered last.
    std::stable_sort(gathered_.begin(), gathered_.end(),
                     [](const byte_range& a, const byte_range& b) { return a.begin < b.begin; });
    if (keep_last_per_begin_) {
        std::vector<byte_range> kept;
        kept.reserve(gathered_.size());
        for (const byte_range& range : gathered_) {
            if (!kept.empty() && kept.back().begin == range.begin) kept.back() = range;
            else kept.push_back(range);
        }
        gathered_.swap(kept);
    }
    recorded_ = file_offset(gathered_.size());

    joined_.clear();
    off_.clear();
    for (byte_range range : gathered_) {
        range.begin = std::max<file_offset>(range.begin, 0);
        range.end = std::min(range.end, content_length);
        if (range.begin >= range.end) continue;
        // Ranges that merely touch stay apart, so the hex view leaves the gap between
        // them unmarked.
        if (!joined_.empty() && range.begin < joined_.back().end)
            joined_.back().end = std::max(joined_.back().end, range.end);
        else
            joined_.push_back(range);
    }
    gathered_.clear();
    gathered_.shrink_to_fit();
}

void Found_marks::PartsIn(file_offset begin, file_offset end, std::vector<byte_range>& out,
                          std::vector<bool>* off) const {
    if (begin >= end) return;
    // The first mark that ends after `begin`; marks are disjoint, so ends ascend too.
    auto it = std::upper_bound(joined_.begin(), joined_.end(), begin,
                               [](file_offset value, const byte_range& r) { return value < r.end; });
    for (; it != joined_.end() && it->begin < end; ++it) {
        out.push_back({std::max(it->begin, begin), std::min(it->end, end)});
        if (off) off->push_back(IsOff(size_t(it - joined_.begin())));
    }
}

void Found_marks::SetOff(std::vector<bool> off) { off_ = std::move(off); }

size_t Found_marks::OffCount() const { return size_t(std::count(off_.begin(), off_.end(), true)); }
