// A code and the words shown for it (or written for it in the settings file), in one table
// per family, and the two look-ups every such table needs.
#pragma once

#include <cstddef>
#include <optional>
#include <string_view>

template <class Code>
struct code_words {
    Code code;
    std::string_view words;
};

// The words of `code` in `table` ("" when no row names it).
template <class Code, size_t rows>
constexpr std::string_view words_in(const code_words<Code> (&table)[rows], Code code) {
    for (const auto& row : table)
        if (row.code == code) return row.words;
    return {};
}

// The code whose words are exactly `words`, or nothing.
template <class Code, size_t rows>
constexpr std::optional<Code> code_in(const code_words<Code> (&table)[rows], std::string_view words) {
    for (const auto& row : table)
        if (row.words == words) return row.code;
    return std::nullopt;
}
