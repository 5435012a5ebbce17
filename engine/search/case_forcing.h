// Changing the case of letters in UTF-8 text, by the same Unicode case pairs that PCRE2
// uses when it forces case in a substitution (\U, \L): one character becomes one
// character, so "ß" turns into "ẞ" and back.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "search/utf16_text.h"

enum class forced_case : int8_t { none, upper, lower };

// How many bytes the character at `at` takes: its UTF-8 sequence, or 1 for a byte that
// does not begin a valid one.
size_t character_length(std::string_view text, size_t at);

// `text` with every letter that has a form in `to` turned to it. Bytes that are not
// valid UTF-8 are kept as they are.
std::string with_case(std::string_view text, forced_case to);

// Whether the character beginning `text` is an upper-case or a lower-case letter (one
// that has a form in the other case).
bool starts_upper(std::string_view text);
bool starts_lower(std::string_view text);

// Bytes of a file in `form` as UTF-8: a UTF-16 file's units decoded (a unit that is no
// whole character stands for itself, as a typed text's stray bytes do).
std::string utf8_text_of(const char* bytes, size_t length, text_form form);
