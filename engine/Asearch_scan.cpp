// Fast scanners for literal text, digit runs, web addresses and IP addresses. They look at
// 16 bytes at a time where the processor allows it and never call a function per byte.
#include "Asearch_scan.h"

#include <algorithm>
#include <cstring>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace scan {
namespace {

// Calls asynchronous() whenever the scan has moved a stride past the last call.
class pump_clock {
public:
    void passed(int64_t position) {
        if (position >= next_) {
            asynchronous();
            next_ = position + pump_stride;
        }
    }

private:
    int64_t next_ = pump_stride;
};

bool is_digit(unsigned char c) { return static_cast<unsigned char>(c - '0') < 10; }

// The first start in [from, last] (inclusive) where the whole pattern matches, or -1.
// The caller guarantees last + pattern_length <= the buffer's length.
int64_t first_match(const char* bytes, int64_t from, int64_t last, const char* pattern,
                    int32_t pattern_length) {
    if (from > last) return -1;
    if (pattern_length == 1) {
        const void* hit = std::memchr(bytes + from, pattern[0], static_cast<size_t>(last - from + 1));
        return hit ? static_cast<const char*>(hit) - bytes : -1;
    }
    // Candidates are positions whose first and last bytes both match; only those are
    // compared in full.
    const char head = pattern[0];
    const char tail = pattern[pattern_length - 1];
    const size_t middle = static_cast<size_t>(pattern_length - 2);
    int64_t q = from;
#if defined(__SSE2__)
    const __m128i heads = _mm_set1_epi8(head);
    const __m128i tails = _mm_set1_epi8(tail);
    for (; q + 15 <= last; q += 16) {
        const __m128i front = _mm_loadu_si128(reinterpret_cast<const __m128i*>(bytes + q));
        const __m128i back =
            _mm_loadu_si128(reinterpret_cast<const __m128i*>(bytes + q + pattern_length - 1));
        unsigned mask = static_cast<unsigned>(_mm_movemask_epi8(
            _mm_and_si128(_mm_cmpeq_epi8(front, heads), _mm_cmpeq_epi8(back, tails))));
        while (mask) {
            const int64_t candidate = q + __builtin_ctz(mask);
            if (std::memcmp(bytes + candidate + 1, pattern + 1, middle) == 0) return candidate;
            mask &= mask - 1;
        }
    }
#endif
    for (; q <= last; ++q) {
        if (bytes[q] == head && bytes[q + pattern_length - 1] == tail &&
            std::memcmp(bytes + q + 1, pattern + 1, middle) == 0)
            return q;
    }
    return -1;
}

// The first index in [from, limit) whose byte is (or, with want_digit false, is not) a
// digit; limit when there is none.
int64_t next_of_class(const unsigned char* bytes, int64_t from, int64_t limit, bool want_digit) {
    int64_t i = from;
#if defined(__SSE2__)
    const __m128i zero_char = _mm_set1_epi8('0');
    const __m128i nine = _mm_set1_epi8(9);
    for (; i + 16 <= limit; i += 16) {
        const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(bytes + i));
        const __m128i shifted = _mm_sub_epi8(v, zero_char);
        const __m128i digits = _mm_cmpeq_epi8(_mm_min_epu8(shifted, nine), shifted);
        unsigned mask = static_cast<unsigned>(_mm_movemask_epi8(digits));
        if (!want_digit) mask = ~mask & 0xFFFFu;
        if (mask) return i + __builtin_ctz(mask);
    }
#endif
    for (; i < limit; ++i)
        if (is_digit(bytes[i]) == want_digit) return i;
    return limit;
}

// Like next_of_class over the whole rest of the buffer, pumping once per stride.
int64_t skip_to_class(const unsigned char* bytes, int64_t from, int64_t length, bool want_digit,
                      pump_clock& clock) {
    while (from < length) {
        const int64_t limit = std::min(length, from + pump_stride);
        const int64_t found = next_of_class(bytes, from, limit, want_digit);
        if (found < limit) return found;
        from = limit;
        clock.passed(from);
    }
    return length;
}

// Hands out the digit runs of a buffer one by one.
class digit_runs {
public:
    digit_runs(const char* bytes, int32_t length)
        : bytes_(reinterpret_cast<const unsigned char*>(bytes)), length_(length) {}

    bool next(irange& run) {
        const int64_t begin = skip_to_class(bytes_, position_, length_, true, clock_);
        if (begin >= length_) return false;
        const int64_t end = skip_to_class(bytes_, begin, length_, false, clock_);
        position_ = end;
        clock_.passed(end);
        run = {static_cast<int32_t>(begin), static_cast<int32_t>(end)};
        return true;
    }

private:
    const unsigned char* bytes_;
    int64_t length_;
    int64_t position_ = 0;
    pump_clock clock_;
};

// The decimal value of a digit run, or 256 for anything above 255.
int run_value(const char* bytes, const irange& run) {
    int value = 0;
    for (int32_t i = run.begin; i < run.end; ++i) {
        value = value * 10 + (bytes[i] - '0');
        if (value > 255) return 256;
    }
    return value;
}

// Where the next web address begins at or after `from`, and how long its scheme prefix is.
struct www_start {
    int64_t at = -1;
    int32_t prefix = 0;
};

www_start next_www_start(const char* bytes, int64_t from, int64_t length, pump_clock& clock) {
    static const char http[] = "http";
    while (from + 4 <= length) {
        const int64_t last = std::min(length - 4, from + pump_stride - 1);
        const int64_t at = first_match(bytes, from, last, http, 4);
        if (at < 0) {
            from = last + 1;
            clock.passed(from);
            continue;
        }
        if (at + 7 <= length && std::memcmp(bytes + at + 4, "://", 3) == 0) return {at, 7};
        if (at + 8 <= length && std::memcmp(bytes + at + 4, "s://", 4) == 0) return {at, 8};
        from = at + 4;  // "http" cannot overlap itself
    }
    return {};
}

// Bytes that end a web address: controls, space, bytes of 128 and above, and quotes.
bool ends_address(unsigned char c) { return c < 33 || c >= 128 || c == '"' || c == '\''; }

}  // namespace

void find_literal(const char* bytes, int32_t length, const char* pattern, int32_t pattern_length,
                  std::vector<int32_t>& starts) {
    if (!bytes || !pattern || pattern_length <= 0 || length < pattern_length) return;
    const int64_t last_start = static_cast<int64_t>(length) - pattern_length;
    pump_clock clock;
    int64_t position = 0;
    while (position <= last_start) {
        const int64_t stop = std::min(last_start, position + pump_stride - 1);
        const int64_t hit = first_match(bytes, position, stop, pattern, pattern_length);
        if (hit >= 0) {
            starts.push_back(static_cast<int32_t>(hit));
            position = hit + pattern_length;
        } else {
            position = stop + 1;
        }
        clock.passed(position);
    }
}

void find_numbers(const char* bytes, int32_t length, std::vector<irange>& ranges) {
    if (!bytes || length <= 0) return;
    digit_runs runs(bytes, length);
    for (irange run; runs.next(run);) ranges.push_back(run);
}

void find_www(const char* bytes, int32_t length, std::vector<irange>& ranges) {
    if (!bytes || length < 7) return;
    const auto* data = reinterpret_cast<const unsigned char*>(bytes);
    pump_clock clock;
    www_start current = next_www_start(bytes, 0, length, clock);
    while (current.at >= 0) {
        const www_start following = next_www_start(bytes, current.at + current.prefix, length, clock);
        const int64_t limit = following.at >= 0 ? following.at : length;
        int64_t end = current.at + current.prefix;
        while (end < limit && !ends_address(data[end])) ++end;
        ranges.push_back({static_cast<int32_t>(current.at), static_cast<int32_t>(end)});
        current = following;
    }
}

void find_ip(const char* bytes, int32_t length, std::vector<irange>& ranges) {
    if (!bytes || length <= 0) return;
    digit_runs runs(bytes, length);
    // The four runs under consideration; refilled from `runs` as the walk moves on.
    irange window[4];
    int filled = 0;
    for (;;) {
        while (filled < 4 && runs.next(window[filled])) ++filled;
        if (filled < 4) return;

        bool joined = true;
        for (int k = 0; k < 3 && joined; ++k)
            joined = window[k + 1].begin == window[k].end + 1 && bytes[window[k].end] == '.';
        bool in_range = joined;
        for (int k = 0; k < 4 && in_range; ++k) {
            const int value = run_value(bytes, window[k]);
            in_range = value <= 255 && (k > 0 || value >= 1);
        }
        if (in_range) {
            ranges.push_back({window[0].begin, window[3].end});
            filled = 0;
        } else {
            std::copy(window + 1, window + 4, window);
            filled = 3;
        }
    }
}

}  // namespace scan
