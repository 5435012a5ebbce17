#include "Places.h"

std::vector<place_triple> sorted_places(const _pack& pack) {
    std::vector<place_triple> places;
    for (int32_t t = 0; t < 3; ++t) {
        const size_t count = std::min(pack.begins[t].size(), pack.ends[t].size());
        for (size_t k = 0; k < count; ++k) places.push_back({t, pack.begins[t][k], pack.ends[t][k]});
    }
    // Gathered A, B, C, each in list order: a stable sort by begin keeps that order at
    // equal begins.
    std::stable_sort(places.begin(), places.end(),
                     [](const place_triple& a, const place_triple& b) { return a.begin < b.begin; });
    return places;
}
