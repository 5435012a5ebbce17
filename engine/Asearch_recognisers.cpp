// The exported recognisers: heap results that callers release with free_result and
// free_irange. A result that cannot be allocated comes back as a null pointer.
#include <cstdlib>
#include <cstring>
#include <new>

#include "Asearch.h"
#include "Asearch_scan.h"

namespace {

using range_scanner = void (*)(const char*, int32_t, std::vector<irange>&);

// Copies found ranges into a heap array ended by (-1, -1).
irange* to_range_array(const std::vector<irange>& ranges) {
    // One slot more than the ranges holds the (-1, -1) end marker, so an empty vector gives a
    // one-slot array holding only the marker.
    auto* out = static_cast<irange*>(std::malloc((ranges.size() + 1) * sizeof(irange)));
    if (!out) return nullptr;
    // Skipped when empty, since data() of an empty vector may be null.
    if (!ranges.empty()) std::memcpy(out, ranges.data(), ranges.size() * sizeof(irange));
    out[ranges.size()] = {-1, -1};
    return out;
}

// Runs a scanner over the buffer and returns its ranges as an end-marked heap array; a bad_alloc
// while the vector grows and a failed malloc both give a null result.
irange* run_range_scanner(range_scanner scanner, const char* buffer, int32_t length) {
    asynchronous();
    try {
        std::vector<irange> ranges;
        scanner(buffer, length, ranges);
        return to_range_array(ranges);
    } catch (const std::bad_alloc&) {
        return nullptr;
    }
}

}  // namespace

// The result starts with the count of found starts, followed by the starts themselves; three
// places at 0, 4 and 9 give {3, 0, 4, 9}, and none gives {0}.
int32_t* b_search(const char* buffer, int32_t length, const char* pattern, int32_t pattern_length) {
    asynchronous();
    try {
        std::vector<int32_t> starts;
        scan::find_literal(buffer, length, pattern, pattern_length, starts);
        auto* out = static_cast<int32_t*>(std::malloc((starts.size() + 1) * sizeof(int32_t)));
        if (!out) return nullptr;
        out[0] = static_cast<int32_t>(starts.size());
        if (!starts.empty()) std::memcpy(out + 1, starts.data(), starts.size() * sizeof(int32_t));
        return out;
    } catch (const std::bad_alloc&) {
        return nullptr;
    }
}

irange* b_number(const char* buffer, int32_t length) {
    return run_range_scanner(scan::find_numbers, buffer, length);
}

irange* b_www(const char* buffer, int32_t length) {
    return run_range_scanner(scan::find_www, buffer, length);
}

irange* b_ip(const char* buffer, int32_t length) {
    return run_range_scanner(scan::find_ip, buffer, length);
}

// Counts up to the end marker by looking only at begin; a null array counts as 0.
int32_t count_b_number(const irange* ranges) {
    if (!ranges) return 0;
    int32_t count = 0;
    while (ranges[count].begin != -1) ++count;
    return count;
}

// Both release functions pair with the malloc calls above.
void free_result(int32_t* result) { std::free(result); }

void free_irange(irange* ranges) { std::free(ranges); }
