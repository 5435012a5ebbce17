// Internal to the engine: splitting, joining and resolving paths as text.
#pragma once

#include <string>

// The folder part and the name of a path (split at its last "/"; "/a" has the folder "").
struct path_parts {
    std::string folder;
    std::string name;
};
path_parts split_path(const std::string& path);
// `folder` + "/" + `name`, without doubling a "/" that `folder` already ends with.
std::string join_path(const std::string& folder, const std::string& name);

// `path` with every symbolic link resolved, or "" when it does not exist.
std::string resolved_path(const std::string& path);
// `path` made absolute against the current folder (symbolic links are not resolved).
std::string absolute_path(const std::string& path);
