// Internal to the engine: where the writer's output goes for each save-folder choice.
#pragma once

#include <string>

#include "write/dispose.h"

// Where a writer's output goes for each save-folder choice, and making its folders.
void default_paths(dispose& writer, const std::string& path);
void overwrite_paths(dispose& writer, const std::string& path);
void customize_paths(dispose& writer, const std::string& path);
// Creates the writer's output tree below `out_folder` and points `out_folder` at the output
// folder. Returns that folder's descriptor (the caller closes it), or -1 with errno (ELOOP
// or ENOTDIR where a link or a file stands at one of its levels).
int make_folders(dispose& writer);
