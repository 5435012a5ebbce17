// The form a file's text takes (bytes, UTF-16, or decoded from another encoding), and
// turning typed (UTF-8) text into UTF-16.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

#include "file_offset.h"

enum class text_form : int8_t {
    bytes,     // searched and written byte for byte
    utf16_le,  // two bytes per code unit, low byte first
    utf16_be,  // two bytes per code unit, high byte first
    decoded,   // another encoding, searched in its text decoded to UTF-8 (text/decoded_text.h)
};

class decoded_text;

struct file_text_form {
    text_form form = text_form::bytes;
    int32_t mark_length = 0;  // the byte-order mark's bytes at the start of the file (0 to 4)
    std::string encoding;     // its name as reported: "UTF-8", "UTF-16LE", "CP1252", "bytes", ...
    std::shared_ptr<const decoded_text> decoded;  // the decoded form's text
};

bool is_utf16(text_form form);

// The code units of UTF-8 text. A byte that does not begin a valid UTF-8 sequence stands
// for the character of the same value, so any byte string converts.
std::u16string utf16_units(std::string_view text);

// The bytes of `text` in `form`: unchanged for the bytes form, else its code units in
// that byte order.
std::string encoded_for(std::string_view text, text_form form);

// The code unit at `bytes` (two bytes in the order of `form`).
char16_t unit_at(const char* bytes, text_form form);
