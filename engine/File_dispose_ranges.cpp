// Putting the found ranges of all terms into the order the writer walks them.
#include <algorithm>

#include "File_dispose_parts.h"

namespace {

bool begins_before(const hit_range& left, const hit_range& right) {
    return left.begin < right.begin;
}

// One term's usable ranges, sorted by begin; equal begins keep their list order.
std::vector<hit_range> term_hits(const std::vector<int32_t>& begins,
                                 const std::vector<int32_t>& ends, int32_t length) {
    const size_t count = std::min(begins.size(), ends.size());
    std::vector<hit_range> hits;
    hits.reserve(count);
    for (size_t k = 0; k < count; ++k) {
        const int32_t begin = begins[k];
        const int32_t end = std::min(ends[k], length);
        if (begin >= 0 && begin < end) hits.push_back({begin, end});
    }
    // The search delivers each term in ascending order; sort only what arrives otherwise.
    if (!std::is_sorted(hits.begin(), hits.end(), begins_before))
        std::stable_sort(hits.begin(), hits.end(), begins_before);
    return hits;
}

// Merges two sorted lists; for equal begins the ranges of `earlier` come first.
std::vector<hit_range> merged(const std::vector<hit_range>& earlier,
                              const std::vector<hit_range>& later) {
    std::vector<hit_range> both(earlier.size() + later.size());
    std::merge(earlier.begin(), earlier.end(), later.begin(), later.end(), both.begin(),
               begins_before);
    return both;
}

}  // namespace

std::vector<hit_range> sorted_hits(const _pack& pack, int32_t length) {
    std::vector<hit_range> hits = term_hits(pack.begins[0], pack.ends[0], length);
    for (int term = 1; term < 3; ++term) {
        std::vector<hit_range> next = term_hits(pack.begins[term], pack.ends[term], length);
        if (!next.empty()) hits = merged(hits, next);
    }
    // Keep one range per begin: the last one entered.
    size_t kept = 0;
    for (size_t k = 0; k < hits.size(); ++k) {
        if (kept > 0 && hits[kept - 1].begin == hits[k].begin)
            hits[kept - 1] = hits[k];
        else
            hits[kept++] = hits[k];
    }
    hits.resize(kept);
    if (!pack.switched_off.empty()) {
        std::erase_if(hits, [&](const hit_range& hit) {
            return std::binary_search(pack.switched_off.begin(), pack.switched_off.end(), hit.begin);
        });
    }
    return hits;
}
