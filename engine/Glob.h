// Shell-style patterns over "/"-separated relative paths, as ignore files and the walk's
// include/exclude globs write them.
#pragma once

#include <string_view>

// Whether `path` matches `pattern` as a whole. `*` and `?` match within one level (never a
// "/"), `[abc]`, `[a-z]` and `[!a]` match one byte of a set, a backslash takes the next byte
// literally, and `**` as a whole level matches any number of levels: `**/x` is x at any
// depth, `a/**` everything below a, `a/**/b` b below a at any depth (a/b included).
bool glob_match(std::string_view pattern, std::string_view path);
