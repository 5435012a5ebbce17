// Internal to the engine: the found ranges of all terms in the order the writer walks them.
#pragma once

#include <vector>

#include "pack.h"

struct hit_range {
    file_offset begin;
    file_offset end;
};

// The ranges of terms A, B and C sorted by begin, one per begin: when several begin at the
// same offset, the one entered last (A before B before C, each in list order) wins. Ends are
// cut at `length`; empty, inverted and out-of-file ranges are dropped so the walk always ends.
// The places the user switched off are left out.
std::vector<hit_range> sorted_hits(const _pack& pack, file_offset length);
