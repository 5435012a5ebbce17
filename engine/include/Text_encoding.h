// Text encodings for the hosts: checking a name the user typed, and showing a file's bytes
// as text in the encoding its search read it in (_pack::encoding, _file_::encoding).
#pragma once

#include <string>
#include <string_view>

#include "file_offset.h"
#include "scanlib_export.h"

// Whether the engine can read and write files in `name`: "" or "auto" (judge each file),
// "bytes", UTF-8, UTF-16 and UTF-32 (LE, BE, or by the byte-order mark), or any encoding
// glibc's iconv knows that carries no state from character to character.
SCANLIB_API bool text_encoding_known(const std::string& name);

// Whether `encoding` (as a search reported it) is one whose text is shown decoded: any but
// UTF-8 and bytes.
SCANLIB_API bool text_encoding_decodes(const std::string& encoding);

// The character at `bytes` (`left` bytes on) of a file in `encoding` (one that
// text_encoding_decodes): its length in bytes, with its code point (the first, should it
// decode to several); 0 when the bytes there do not decode.
SCANLIB_API int text_character_at(const std::string& encoding, const char* bytes, file_offset left,
                                  char32_t& code_point);

// A file's `bytes` (the whole file, or a part of it that begins on a character) as UTF-8
// text: decoded from `encoding`, a byte-order mark left out and bytes that do not decode
// shown as U+FFFD; unchanged when the encoding is UTF-8 or bytes.
SCANLIB_API std::string text_as_utf8(std::string_view bytes, const std::string& encoding);
