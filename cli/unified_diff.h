// The difference between a file's bytes and its output, as a unified diff that `patch -p1`
// and `git apply` take.
#pragma once

#include <string>
#include <string_view>

// The diff of `before` against `after` for the file at `path` (relative, shown as a/PATH
// and b/PATH), with `context` unchanged lines around each change; "" when they are equal.
// Bytes with a zero byte on either side are reported as "Binary files ... differ". A file
// whose text was decoded from another encoding (`encoding` not empty) is shown as that
// decoded text, the encoding named after a tab on both header lines.
std::string unified_diff(std::string_view before, std::string_view after, const std::string& path,
                         int context = 3, const std::string& encoding = "");
// The same for a file that moves: a/OLD-PATH against b/NEW-PATH ("" when equal).
std::string unified_diff(std::string_view before, std::string_view after, const std::string& old_path,
                         const std::string& new_path, int context = 3, const std::string& encoding = "");
