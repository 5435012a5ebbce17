// Fast scanners for literal text, digit runs, web addresses and IP addresses. They test
// 16 to 64 bytes at a time with SSE2 (AVX2 where the processor has it) and never call a
// function per byte.
#include "search/byte_scanners.h"
#include "input/mapped_buffer.h"

#include <algorithm>
#include <cstring>

#if defined(__x86_64__)
#include <immintrin.h>
#elif defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace scan {
namespace {

// Calls asynchronous() whenever the scan has moved a stride past the last call.
class pump_clock {
public:
    pump_clock() = default;
    // With the scanned bytes: their mapped pages behind the scan are given back as it goes.
    explicit pump_clock(const char* bytes) : bytes_(bytes) {}

    void passed(int64_t position) {
        if (position >= next_) {
            asynchronous();
            next_ = position + pump_stride;
        }
        if (bytes_ && position >= next_release_) {
            file_mapping::release_behind(bytes_ + position);
            next_release_ = position + file_mapping::release_step;
        }
    }

private:
    int64_t next_ = pump_stride;
    const char* bytes_ = nullptr;
    int64_t next_release_ = file_mapping::release_step;
};

// The scalar check of one candidate start.
bool matches_at(const char* bytes, int64_t q, const char* pattern, int32_t pattern_length) {
    return bytes[q] == pattern[0] && bytes[q + pattern_length - 1] == pattern[pattern_length - 1] &&
           std::memcmp(bytes + q + 1, pattern + 1, static_cast<size_t>(pattern_length - 2)) == 0;
}

// Candidates are positions whose first and last bytes both match the pattern's; only
// those are compared in full. Each finder returns the first full match among the starts
// [from, last], or -1; the caller guarantees last + pattern_length <= the buffer's length
// and pattern_length >= 2.
using match_finder = int64_t (*)(const char*, int64_t, int64_t, const char*, int32_t);

int64_t first_match_plain(const char* bytes, int64_t from, int64_t last, const char* pattern,
                          int32_t pattern_length) {
    int64_t q = from;
#if defined(__SSE2__)
    const __m128i heads = _mm_set1_epi8(pattern[0]);
    const __m128i tails = _mm_set1_epi8(pattern[pattern_length - 1]);
    for (; q + 15 <= last; q += 16) {
        const __m128i front = _mm_loadu_si128(reinterpret_cast<const __m128i*>(bytes + q));
        const __m128i back =
            _mm_loadu_si128(reinterpret_cast<const __m128i*>(bytes + q + pattern_length - 1));
        unsigned mask = static_cast<unsigned>(_mm_movemask_epi8(
            _mm_and_si128(_mm_cmpeq_epi8(front, heads), _mm_cmpeq_epi8(back, tails))));
        for (; mask; mask &= mask - 1)
            if (matches_at(bytes, q + __builtin_ctz(mask), pattern, pattern_length)) return q + __builtin_ctz(mask);
    }
#endif
    for (; q <= last; ++q)
        if (matches_at(bytes, q, pattern, pattern_length)) return q;
    return -1;
}

#if defined(__x86_64__) && defined(__GNUC__)
#define GK_HAVE_AVX2_FINDER 1
// The candidate mask of 32 starts from q, for processors with AVX2.
__attribute__((target("avx2"))) inline uint32_t candidates_avx2(const char* bytes, int64_t q,
                                                                const char* pattern, int32_t pattern_length) {
    const __m256i heads = _mm256_set1_epi8(pattern[0]);
    const __m256i tails = _mm256_set1_epi8(pattern[pattern_length - 1]);
    const __m256i front = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(bytes + q));
    const __m256i back = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(bytes + q + pattern_length - 1));
    return static_cast<uint32_t>(
        _mm256_movemask_epi8(_mm256_and_si256(_mm256_cmpeq_epi8(front, heads), _mm256_cmpeq_epi8(back, tails))));
}

// The same filter as first_match_plain, 64 candidates at a time.
__attribute__((target("avx2"))) int64_t first_match_avx2(const char* bytes, int64_t from, int64_t last,
                                                          const char* pattern, int32_t pattern_length) {
    int64_t q = from;
    for (; q + 63 <= last; q += 64) {
        const uint64_t mask = candidates_avx2(bytes, q, pattern, pattern_length) |
                              (static_cast<uint64_t>(candidates_avx2(bytes, q + 32, pattern, pattern_length)) << 32);
        for (uint64_t m = mask; m; m &= m - 1)
            if (matches_at(bytes, q + __builtin_ctzll(m), pattern, pattern_length)) return q + __builtin_ctzll(m);
    }
    return first_match_plain(bytes, q, last, pattern, pattern_length);
}
#endif

match_finder pick_match_finder() {
#ifdef GK_HAVE_AVX2_FINDER
    if (__builtin_cpu_supports("avx2")) return first_match_avx2;
#endif
    return first_match_plain;
}

// Terms longer than this are found with memmem.
constexpr int32_t long_pattern = 256;

// The first start in [from, last] (inclusive) where the whole pattern matches, or -1.
int64_t first_match(const char* bytes, int64_t from, int64_t last, const char* pattern,
                    int32_t pattern_length) {
    if (from > last) return -1;
    if (pattern_length == 1) {
        const void* hit = std::memchr(bytes + from, pattern[0], static_cast<size_t>(last - from + 1));
        return hit ? static_cast<const char*>(hit) - bytes : -1;
    }
    // Candidates filtered by first and last byte cost up to the term's length each; for a
    // long term glibc's memmem (the two-way search for needles above 256 bytes) bounds the
    // work by the bytes searched.
    if (pattern_length > long_pattern) {
        const void* hit = ::memmem(bytes + from, static_cast<size_t>(last - from + pattern_length), pattern,
                                   static_cast<size_t>(pattern_length));
        return hit ? static_cast<const char*>(hit) - bytes : -1;
    }
    static const match_finder finder = pick_match_finder();
    return finder(bytes, from, last, pattern, pattern_length);
}

// Bit k is set when bytes[k] is a digit, for the 64 bytes from `bytes` (the caller
// guarantees 64 readable bytes).
uint64_t digit_mask(const unsigned char* bytes) {
#if defined(__SSE2__)
    const __m128i zero_char = _mm_set1_epi8('0');
    const __m128i nine = _mm_set1_epi8(9);
    uint64_t mask = 0;
    for (int part = 0; part < 4; ++part) {
        const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(bytes + 16 * part));
        const __m128i shifted = _mm_sub_epi8(v, zero_char);
        const __m128i digits = _mm_cmpeq_epi8(_mm_min_epu8(shifted, nine), shifted);
        mask |= static_cast<uint64_t>(static_cast<uint16_t>(_mm_movemask_epi8(digits))) << (16 * part);
    }
    return mask;
#else
    uint64_t mask = 0;
    for (int k = 0; k < 64; ++k) mask |= static_cast<uint64_t>(bytes[k] - '0' < 10u) << k;
    return mask;
#endif
}

// Hands out the digit runs of a buffer one by one. It looks at 64 bytes at a time and
// finds where runs begin and end from the bit transitions of their digit mask.
class digit_runs {
public:
    digit_runs(const char* bytes, file_offset length)
        : bytes_(reinterpret_cast<const unsigned char*>(bytes)), length_(length), clock_(bytes) {}

    bool next(irange& run) {
        for (;;) {
            if (open_begin_ < 0 && begins_) {
                open_begin_ = block_ + __builtin_ctzll(begins_);
                begins_ &= begins_ - 1;
            }
            if (open_begin_ >= 0 && ends_) {
                run = {open_begin_, block_ + __builtin_ctzll(ends_)};
                ends_ &= ends_ - 1;
                open_begin_ = -1;
                return true;
            }
            if (block_ + 64 >= length_) {
                if (open_begin_ < 0) return false;
                run = {open_begin_, length_};
                open_begin_ = -1;
                return true;
            }
            load_next_block();
        }
    }

private:
    void load_next_block() {
        block_ += 64;
        clock_.passed(block_);
        uint64_t digits;
        if (block_ + 64 <= length_) {
            digits = digit_mask(bytes_ + block_);
        } else {
            unsigned char tail[64] = {};
            std::memcpy(tail, bytes_ + block_, static_cast<size_t>(length_ - block_));
            digits = digit_mask(tail);
        }
        const uint64_t before = (digits << 1) | previous_digit_;
        begins_ = digits & ~before;
        ends_ = ~digits & before;
        previous_digit_ = digits >> 63;
    }

    const unsigned char* bytes_;
    int64_t length_;
    int64_t block_ = -64;       // where the current 64-byte block starts
    uint64_t begins_ = 0;       // runs beginning in the block, not handed out yet
    uint64_t ends_ = 0;         // runs ending in the block (at the first non-digit)
    uint64_t previous_digit_ = 0;
    int64_t open_begin_ = -1;   // a run that has begun but whose end is not found yet
    pump_clock clock_;          // declared last: built from the constructor's bytes
};

// The decimal value of a digit run, or 256 for anything above 255.
int run_value(const char* bytes, const irange& run) {
    int value = 0;
    for (file_offset i = run.begin; i < run.end; ++i) {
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

template <class Starts>
void find_literal(const char* bytes, file_offset length, const char* pattern, int32_t pattern_length,
                  Starts& starts) {
    if (!bytes || !pattern || pattern_length <= 0 || length < pattern_length) return;
    const int64_t last_start = static_cast<int64_t>(length) - pattern_length;
    pump_clock clock(bytes);
    int64_t position = 0;
    while (position <= last_start) {
        const int64_t stop = std::min(last_start, position + pump_stride - 1);
        const int64_t hit = first_match(bytes, position, stop, pattern, pattern_length);
        if (hit >= 0) {
            starts.push_back(hit);
            position = hit + pattern_length;
        } else {
            position = stop + 1;
        }
        clock.passed(position);
    }
}

template <class Ranges>
void find_numbers(const char* bytes, file_offset length, Ranges& ranges) {
    if (!bytes || length <= 0) return;
    digit_runs runs(bytes, length);
    for (irange run; runs.next(run);) ranges.push_back(run);
}

template <class Ranges>
void find_www(const char* bytes, file_offset length, Ranges& ranges) {
    if (!bytes || length < 7) return;
    const auto* data = reinterpret_cast<const unsigned char*>(bytes);
    pump_clock clock(bytes);
    www_start current = next_www_start(bytes, 0, length, clock);
    while (current.at >= 0) {
        const www_start following = next_www_start(bytes, current.at + current.prefix, length, clock);
        const int64_t limit = following.at >= 0 ? following.at : length;
        int64_t end = current.at + current.prefix;
        while (end < limit && !ends_address(data[end])) ++end;
        ranges.push_back({current.at, end});
        current = following;
    }
}

template <class Ranges>
void find_ip(const char* bytes, file_offset length, Ranges& ranges) {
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

// The two kinds of output the engine uses.
template void find_literal(const char*, file_offset, const char*, int32_t, capped_list<file_offset>&);
template void find_literal(const char*, file_offset, const char*, int32_t, heap_array<file_offset>&);
template void find_numbers(const char*, file_offset, capped_list<irange>&);
template void find_numbers(const char*, file_offset, heap_array<irange>&);
template void find_www(const char*, file_offset, capped_list<irange>&);
template void find_www(const char*, file_offset, heap_array<irange>&);
template void find_ip(const char*, file_offset, capped_list<irange>&);
template void find_ip(const char*, file_offset, heap_array<irange>&);

}  // namespace scan
