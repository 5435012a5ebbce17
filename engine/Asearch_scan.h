// Internal to the engine: the scanners behind the exported recognisers. They append what
// they find (offsets relative to `bytes`) to a vector, call asynchronous() about once per
// MiB scanned, and throw std::bad_alloc only when the vector cannot grow.
#pragma once

#include <cstdint>
#include <vector>

#include "Asearch.h"

namespace scan {

// How many scanned bytes pass between two calls of asynchronous().
constexpr int64_t pump_stride = int64_t{1} << 20;

// Every non-overlapping occurrence of the pattern, left to right, resuming after each one.
void find_literal(const char* bytes, int32_t length, const char* pattern, int32_t pattern_length,
                  std::vector<int32_t>& starts);
// Maximal runs of the digits 0-9.
void find_numbers(const char* bytes, int32_t length, std::vector<irange>& ranges);
// Web addresses beginning "http://" or "https://".
void find_www(const char* bytes, int32_t length, std::vector<irange>& ranges);
// Four dot-joined decimal parts, each at most 255, the first at least 1.
void find_ip(const char* bytes, int32_t length, std::vector<irange>& ranges);

}  // namespace scan
