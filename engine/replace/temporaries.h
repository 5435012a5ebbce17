// Internal to the engine: the hidden temporary files a replacement writes first.
#pragma once

#include <string>

// A fresh hidden name in `folder` for a temporary file: ".gravelkin-<pid>-<n>.tmp".
std::string temporary_name(const std::string& folder);
// Removes the temporary files in `folder` whose process has ended (left by a kill). Runs
// once per folder in the life of this process. With `folder_fd`, the folder open there is
// the one looked in (`folder` is its path).
void remove_stale_temporaries(const std::string& folder, int folder_fd = -1);
