// Internal to the engine: the names of a recipe's fields, in the order they are written.
#pragma once

#include <array>
#include <string_view>

namespace recipe_fields {

inline constexpr std::array<std::string_view, 4> top = {"files", "output", "rule", "file"};
inline constexpr std::array<std::string_view, 4> files = {"paths", "globs", "types", "hidden"};
inline constexpr std::array<std::string_view, 2> output = {"write", "folder"};
// A rule's fields; a [[file]] table has "path" first and then these.
inline constexpr std::array<std::string_view, 19> rule = {
    "find",       "join",        "text",        "ignore_case", "whole_word",   "scope",
    "line_begin", "line_end",    "skip",        "skip_bytes",  "block_start",  "block_end",
    "operation",  "replace_with", "insert_text", "insert",     "delete",       "file_format",
    "line_format"};

// The words of recipe_output, in its order.
inline constexpr std::array<std::string_view, 4> output_words = {"diff", "in-place", "folder", "documents"};

}  // namespace recipe_fields
