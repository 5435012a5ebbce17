// How the text view turns the bytes of one row into cells of the fixed-pitch grid: every
// character one cell (UTF-8, or the encoding the file was read in), and every byte that cannot be shown one placeholder cell, so
// that each byte of the file keeps a place of its own.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "file_offset.h"

struct text_cell {
    enum kind_type : uint8_t { plain, placeholder, line_break };

    char32_t glyph = U' ';  // what is drawn (a blank for a line break)
    file_offset begin = 0;      // the bytes the cell stands for, end exclusive
    file_offset end = 0;
    kind_type kind = plain;
};

// Placeholder for a byte that is not part of a valid, visible UTF-8 character.
inline constexpr char32_t invalid_byte_glyph = U'\uFFFD';

// What is drawn for a placeholder cell when the font has no symbol for it: tab, NUL,
// other control bytes and undecodable bytes each keep a look of their own.
char32_t FallbackGlyph(unsigned char first_byte, char32_t glyph);

// Appends the cells of data[begin, end) to `out` (which is emptied first): its characters
// in `encoding` when that is one the engine decodes (Text_encoding.h), else in UTF-8.
void DecodeRow(const char* data, file_offset begin, file_offset end, std::vector<text_cell>& out,
               const std::string& encoding = std::string());
