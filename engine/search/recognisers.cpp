// The exported recognisers: heap results that callers release with free_result and
// free_irange. A result that cannot be allocated comes back as a null pointer.
#include <cstdlib>
#include <new>

#include "Asearch.h"
#include "search/byte_scanners.h"

namespace {

using range_scanner = void (*)(const char*, file_offset, scan::heap_array<irange>&);

// Runs a scanner into a heap array ended by (-1, -1).
irange* run_range_scanner(range_scanner scanner, const char* buffer, file_offset length) {
    asynchronous();
    try {
        scan::heap_array<irange> ranges;
        scanner(buffer, length, ranges);
        ranges.push_back({-1, -1});
        return ranges.release();
    } catch (const std::bad_alloc&) {
        return nullptr;
    }
}

}  // namespace

file_offset* b_search(const char* buffer, file_offset length, const char* pattern, int32_t pattern_length) {
    asynchronous();
    try {
        scan::heap_array<file_offset> result;
        result.push_back(0);  // the count, filled in below
        scan::find_literal(buffer, length, pattern, pattern_length, result);
        result[0] = static_cast<file_offset>(result.size() - 1);
        return result.release();
    } catch (const std::bad_alloc&) {
        return nullptr;
    }
}

irange* b_number(const char* buffer, file_offset length) {
    return run_range_scanner(scan::find_numbers, buffer, length);
}

irange* b_www(const char* buffer, file_offset length) {
    return run_range_scanner(scan::find_www, buffer, length);
}

irange* b_ip(const char* buffer, file_offset length) {
    return run_range_scanner(scan::find_ip, buffer, length);
}

file_offset count_b_number(const irange* ranges) {
    if (!ranges) return 0;
    file_offset count = 0;
    while (ranges[count].begin != -1) ++count;
    return count;
}

void free_result(file_offset* result) { std::free(result); }

void free_irange(irange* ranges) { std::free(ranges); }
