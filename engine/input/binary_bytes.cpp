// The binary-byte check, as wide as the processor allows: Auto format runs it over every
// byte of every file it searches, so it must cost a small part of the search.
#include "input/binary_bytes.h"

#if defined(__x86_64__)
#include <immintrin.h>
#elif defined(__SSE2__)
#include <emmintrin.h>
#endif

bool holds_binary_byte_plain(const unsigned char* bytes, size_t count) {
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

namespace {

#if defined(__x86_64__) && defined(__GNUC__)
#define GK_HAVE_AVX2_BINARY_CHECK 1

// Each byte is looked up by its two halves, and is binary when the two lookups share a
// bit: bit 0 for 1-8 and 14-15 (high half 0), bit 1 for 16-31 (high half 1), bit 2 for
// 127 (high half 7, low half 15). Bytes of 128 and above have high halves 8-15, which
// share no bit with anything.
__attribute__((target("avx2"))) inline __m256i binary_lanes(__m256i x) {
    const __m256i by_low = _mm256_setr_epi8(2, 3, 3, 3, 3, 3, 3, 3, 3, 2, 2, 2, 2, 2, 3, 7,  //
                                            2, 3, 3, 3, 3, 3, 3, 3, 3, 2, 2, 2, 2, 2, 3, 7);
    const __m256i by_high = _mm256_setr_epi8(1, 2, 0, 0, 0, 0, 0, 4, 0, 0, 0, 0, 0, 0, 0, 0,  //
                                             1, 2, 0, 0, 0, 0, 0, 4, 0, 0, 0, 0, 0, 0, 0, 0);
    const __m256i halves = _mm256_set1_epi8(0x0f);
    const __m256i low = _mm256_and_si256(x, halves);
    const __m256i high = _mm256_and_si256(_mm256_srli_epi16(x, 4), halves);
    return _mm256_and_si256(_mm256_shuffle_epi8(by_low, low), _mm256_shuffle_epi8(by_high, high));
}

__attribute__((target("avx2"))) bool holds_binary_byte_avx2(const unsigned char* bytes, size_t count) {
    size_t k = 0;
    for (; k + 64 <= count; k += 64) {
        const __m256i front = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(bytes + k));
        const __m256i back = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(bytes + k + 32));
        const __m256i hit = _mm256_or_si256(binary_lanes(front), binary_lanes(back));
        if (!_mm256_testz_si256(hit, hit)) return true;
    }
    return holds_binary_byte_plain(bytes + k, count - k);
}
#endif

using binary_check = bool (*)(const unsigned char*, size_t);

binary_check pick_binary_check() {
#ifdef GK_HAVE_AVX2_BINARY_CHECK
    if (__builtin_cpu_supports("avx2")) return holds_binary_byte_avx2;
#endif
    return holds_binary_byte_plain;
}

}  // namespace

bool holds_binary_byte(const unsigned char* bytes, size_t count) {
    static const binary_check check = pick_binary_check();
    return check(bytes, count);
}
