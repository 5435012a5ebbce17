// How paths are shown: escaped for text lines, and as UTF-8 text or base64 bytes in JSON.
#pragma once

#include <string>
#include <string_view>

// The path on one line, readable and unambiguous: control characters become \n, \t, \r
// or \xHH, a backslash becomes \\, and bytes that are not UTF-8 (or encode a C1 control
// character, which a terminal would obey) become \xHH. Printable UTF-8 stays as it is.
std::string escaped_text(std::string_view text);

// Length of the valid UTF-8 sequence at `at` (1 for an ASCII byte), or 0 when the bytes
// there are not one.
size_t utf8_length_at(std::string_view text, size_t at);

// Whether `text` is valid UTF-8 throughout.
bool is_utf8(std::string_view text);

// Standard base64 (with padding) of the bytes of `data`.
std::string base64(std::string_view data);
