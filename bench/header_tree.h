// A private copy of the system header tree, the benchmarks' stand-in for a real folder.
#pragma once

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include "file_row.h"

// Copies /usr/include to `copy` (links kept as links).
inline void copy_header_tree(const std::string& copy) {
    std::filesystem::copy("/usr/include", copy,
                          std::filesystem::copy_options::recursive | std::filesystem::copy_options::copy_symlinks);
}

// One file-table row with `opts` for every regular file below `root`.
inline std::vector<_file_> rows_below(const std::string& root, const options& opts) {
    std::vector<_file_> rows;
    for (const auto& entry : std::filesystem::recursive_directory_iterator(root)) {
        if (!entry.is_regular_file() || entry.is_symlink()) continue;
        _file_ row;
        row.path = entry.path().string();
        row.index = static_cast<int32_t>(rows.size());
        row.opts = opts;
        rows.push_back(row);
    }
    return rows;
}
