// Internal to the engine: where the writer's output goes, and the path helpers it shares
// with the replacement and the undo.
#pragma once

#include <string>

#include "File_dispose.h"

// Where a writer's output goes for each save-folder choice, and making its folders.
void default_paths(dispose& writer, const std::string& path);
void overwrite_paths(dispose& writer, const std::string& path);
void customize_paths(dispose& writer, const std::string& path);
// Creates the writer's output tree below `out_folder` and points `out_folder` at the output
// folder. Returns that folder's descriptor (the caller closes it), or -1 with errno (ELOOP
// or ENOTDIR where a link or a file stands at one of its levels).
int make_folders(dispose& writer);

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
