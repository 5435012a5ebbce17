// How paths are shown: escaped for text lines, and as UTF-8 text or base64 bytes in JSON.
#pragma once

#include <string>
#include <string_view>

// The path on one line, readable and unambiguous: control characters become \n, \t, \r
// or \xHH, a backslash becomes \\, and bytes that are not UTF-8 (or encode a C1 control
// character, which a terminal would obey) become \xHH. Printable UTF-8 stays as it is.
std::string escaped_text(std::string_view text);

// SIDE/PATH as a diff header names it, the way git writes names: as it is, or, when it
// holds a control character, a quote, a backslash, a byte that is not UTF-8 or a C1
// control, or ends in a space, in double quotes with C escapes (\t, \n, \", \\, and
// \NNN in octal for other bytes), which `git apply` and `patch` read back. An empty SIDE
// gives the path alone, as git's "rename from" line names it.
std::string diff_name(std::string_view side, std::string_view path);

// Length of the valid UTF-8 sequence at `at` (1 for an ASCII byte), or 0 when the bytes
// there are not one.
size_t utf8_length_at(std::string_view text, size_t at);

// Whether `text` is valid UTF-8 throughout.
bool is_utf8(std::string_view text);

// Standard base64 (with padding) of the bytes of `data`.
std::string base64(std::string_view data);
