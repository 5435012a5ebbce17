// Putting the found ranges of all terms into the order the writer walks them.
#include "write/hit_ranges.h"
#include "Places.h"

std::vector<hit_range> sorted_hits(const _pack& pack, file_offset length) {
    std::vector<hit_range> hits;
    for_each_place(pack, [&](const place_triple& place) {
        const file_offset end = std::min(place.end, length);
        if (place.begin < 0 || place.begin >= end) return;
        // Keep one range per begin: the last one entered (places come A, B, C at one begin).
        if (!hits.empty() && hits.back().begin == place.begin) hits.back().end = end;
        else hits.push_back({place.begin, end});
    });
    if (!pack.switched_off.empty()) {
        std::erase_if(hits, [&](const hit_range& hit) {
            return std::binary_search(pack.switched_off.begin(), pack.switched_off.end(), hit.begin);
        });
    }
    return hits;
}
