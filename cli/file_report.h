// What gravelkin tells about one file.
#pragma once

#include <cstdint>
#include <string>

#include "pack.h"

struct file_report {
    std::string status;  // "OK", "FAIL" or "Done"
    std::string path;    // as shown to the user
    std::string detail;  // FAIL: the reason; Done: the path written
    bool matched = false;  // the search found the terms, whatever the writing did after
    // With --dry-run: the engine's result entry, whose places are printed straight from
    // it (a file may hold millions of them).
    const _pack* places = nullptr;
    // With --diff: the unified diff of the file against its output.
    std::string changes;

    bool is_no_match() const;
};

// Calls visit(term, begin, end) for every found place of `pack` in order of begin; at the
// same begin, term A before B before C. Each term's places are already in file order, so
// this merges the three lists without copying them.
template <typename Visit>
void for_each_place(const _pack& pack, Visit&& visit) {
    size_t next[3] = {0, 0, 0};
    while (true) {
        int term = -1;
        for (int t = 0; t < 3; ++t) {
            if (next[t] >= pack.begins[t].size() || next[t] >= pack.ends[t].size()) continue;
            if (term < 0 || pack.begins[t][next[t]] < pack.begins[term][next[term]]) term = t;
        }
        if (term < 0) return;
        const size_t k = next[term]++;
        visit(static_cast<char>('A' + term), pack.begins[term][k], pack.ends[term][k]);
    }
}
