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

// Whether any of the `count` bytes is a binary one. Looks at 64 bytes at a time with AVX2
// where the processor has it, else 16 at a time with SSE2 (every x86-64 has that).
bool holds_binary_byte(const unsigned char* bytes, size_t count);
// The SSE2 (or, off x86, byte by byte) form alone, which the other falls back on.
bool holds_binary_byte_plain(const unsigned char* bytes, size_t count);
