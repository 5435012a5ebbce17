// Files that begin with a byte-order mark: which form their text takes, and turning typed
// (UTF-8) text into that form.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "file_offset.h"

enum class text_form : int8_t {
    bytes,     // searched and written byte for byte
    utf16_le,  // two bytes per code unit, low byte first
    utf16_be,  // two bytes per code unit, high byte first
};

struct file_text_form {
    text_form form = text_form::bytes;
    int32_t mark_length = 0;  // the byte-order mark's bytes at the start of the file (0, 2 or 3)
};

// The form of a file's content. A UTF-16 mark counts only when the length is even (a
// UTF-16 file is whole code units); a UTF-8 mark is reported with the bytes form.
file_text_form text_form_of(const char* data, file_offset length);

bool is_utf16(text_form form);

// The code units of UTF-8 text. A byte that does not begin a valid UTF-8 sequence stands
// for the character of the same value, so any byte string converts.
std::u16string utf16_units(std::string_view text);

// The bytes of `text` in `form`: unchanged for the bytes form, else its code units in
// that byte order.
std::string encoded_for(std::string_view text, text_form form);

// The code unit at `bytes` (two bytes in the order of `form`).
char16_t unit_at(const char* bytes, text_form form);
