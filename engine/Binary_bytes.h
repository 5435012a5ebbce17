// The bytes whose presence makes a file binary rather than text.
#pragma once

#include <array>
#include <cstddef>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

// The control codes other than tab, line feed, vertical tab, form feed, carriage return
// and NUL, and DEL.
inline constexpr std::array<bool, 256> binary_bytes = [] {
    std::array<bool, 256> table{};
    for (int c = 1; c <= 8; ++c) table[c] = true;
    for (int c = 14; c <= 31; ++c) table[c] = true;
    table[127] = true;
    return table;
}();

// How much of a file's beginning a folder walk's binary skip looks at.
inline constexpr size_t binary_skip_bytes = 64 * 1024;

// Looks at 16 bytes at a time where the processor allows (every x86-64 one does): a byte
// is binary when it lies in 1-8 or 14-31, or is 127.
inline bool holds_binary_byte(const unsigned char* bytes, size_t count) {
    size_t k = 0;
#if defined(__SSE2__)
    const __m128i one = _mm_set1_epi8(1), fourteen = _mm_set1_epi8(14), del = _mm_set1_epi8(127);
    const __m128i seven = _mm_set1_epi8(7), seventeen = _mm_set1_epi8(17);
    // x lies in [low, low + span] when x - low (wrapping) is at most span.
    const auto within = [](__m128i x, __m128i low, __m128i span) {
        const __m128i shifted = _mm_sub_epi8(x, low);
        return _mm_cmpeq_epi8(_mm_min_epu8(shifted, span), shifted);
    };
    for (; k + 16 <= count; k += 16) {
        const __m128i x = _mm_loadu_si128(reinterpret_cast<const __m128i*>(bytes + k));
        const __m128i hit = _mm_or_si128(_mm_or_si128(within(x, one, seven), within(x, fourteen, seventeen)),
                                         _mm_cmpeq_epi8(x, del));
        if (_mm_movemask_epi8(hit) != 0) return true;
    }
#endif
    for (; k < count; ++k)
        if (binary_bytes[bytes[k]]) return true;
    return false;
}
