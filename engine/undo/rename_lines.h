// The journal's lines about renamed files and folders: writing and reading them.
#pragma once

#include <string>
#include <string_view>
#include <unordered_map>

#include "Undo_manifest.h"

// "rename N FROM<TAB>TO": the paths escaped, so neither holds a tab of its own.
std::string rename_line(int64_t number, const std::string& from, const std::string& to);

// Takes a "rename", "renamed" or "unrenamed" line (`key`, then `value`) into `record`;
// `renames` finds an entry by its number. Why the line is malformed, or "".
std::string take_rename_line(std::string_view key, std::string_view value, undo_record& record,
                             std::unordered_map<int64_t, size_t>& renames);
