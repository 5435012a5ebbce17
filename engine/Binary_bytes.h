// The bytes whose presence makes a file binary rather than text.
#pragma once

#include <array>
#include <cstddef>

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

inline bool holds_binary_byte(const unsigned char* bytes, size_t count) {
    for (size_t k = 0; k < count; ++k)
        if (binary_bytes[bytes[k]]) return true;
    return false;
}
