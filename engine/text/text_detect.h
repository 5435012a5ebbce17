// Which encoding a file's text is in: given by the user, or judged from its bytes.
#pragma once

#include <string>
#include <string_view>

#include "file_offset.h"
#include "options.h"
#include "search/utf16_text.h"

// How much of a file is judged when the encoding is automatic: checked for UTF-8 and for a
// zero byte, and (the first detected_bytes of it) handed to the detector.
constexpr file_offset judged_bytes = file_offset{1} << 20;
constexpr file_offset detected_bytes = file_offset{64} << 10;

// The form of a file's content, decoded when it is in a legacy encoding. `forced` is
// an encoding name, or "" (or "auto") to judge: a byte-order mark decides; else text
// whose first judged_bytes are valid UTF-8 is UTF-8; else a file without a zero byte
// there is decoded in the encoding the detector proposes, when it decodes with at most
// one invalid sequence per 1000 bytes; else the file is bytes.
file_text_form detect_text_form(const char* data, file_offset length, const std::string& forced);

// The encoding a job's files are read in: the one the settings name; else bytes when the
// files are binary by choice or a term or new text is no UTF-8 (bytes typed as escapes are
// meant as bytes); else "" (judge each file).
std::string encoding_to_read(const options& opts);

// Whether `text` is valid UTF-8.
bool is_utf8(std::string_view text);

// Whether `name` is an encoding gravelkin can read and write: "auto", "bytes", UTF-8/16/32
// or one iconv knows that carries no state from character to character.
bool known_encoding(const std::string& name);
