// A result entry's found places in file order, as (term, begin, end) triples: the one
// order the writer, the viewer and the command's reports walk them in.
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <vector>

#include "file_offset.h"
#include "pack.h"
#include "scanlib_export.h"

struct place_triple {
    int32_t term = 0;  // 0 A, 1 B, 2 C
    file_offset begin = 0;
    file_offset end = 0;

    bool operator==(const place_triple&) const = default;
};

// Every place of `pack` sorted by begin; at the same begin, term A before B before C, and
// one term's places in their list order. A term whose lists differ in length counts only
// the pairs both hold.
SCANLIB_API std::vector<place_triple> sorted_places(const _pack& pack);

// Calls visit(place) for every place of `pack` in the order of sorted_places. The search
// delivers each term in file order; then the three lists are merged where they lie,
// without a copy (a file may hold millions of places).
template <typename Visit>
void for_each_place(const _pack& pack, Visit&& visit) {
    size_t count[3];
    for (int t = 0; t < 3; ++t) {
        count[t] = std::min(pack.begins[t].size(), pack.ends[t].size());
        if (!std::is_sorted(pack.begins[t].begin(), pack.begins[t].begin() + count[t])) {
            for (const place_triple& place : sorted_places(pack)) visit(place);
            return;
        }
    }
    size_t next[3] = {0, 0, 0};
    for (;;) {
        int term = -1;
        for (int t = 0; t < 3; ++t) {
            if (next[t] >= count[t]) continue;
            if (term < 0 || pack.begins[t][next[t]] < pack.begins[term][next[term]]) term = t;
        }
        if (term < 0) return;
        const size_t k = next[term]++;
        visit(place_triple{term, pack.begins[term][k], pack.ends[term][k]});
    }
}

// Calls visit(place) for every place of `pack` in file order: its kept places as
// for_each_place does, or for an entry whose search kept none (places_found_by_writer)
// each place as it is found again in the entry's bytes, so that they are never all held
// at once. False when they could not be found again.
SCANLIB_API bool each_place_of(const _pack& pack, const std::function<void(const place_triple&)>& visit);
