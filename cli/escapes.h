// Backslash escapes in TEXT arguments (-E), so that terms and new texts can hold line
// ends, tabs and arbitrary bytes.
#pragma once

#include <string>
#include <string_view>

// Decodes \n \r \t \0 \xHH and \\ in `text` into `decoded`. On an unknown or incomplete
// escape returns false and leaves the offending sequence in `bad`.
bool decode_escapes(std::string_view text, std::string& decoded, std::string& bad);
