// Internal to the engine: the first path each file of a streamed search came under, so
// that a later name of the same file is told which one it repeats.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <unordered_map>

#include "Scan_job_state.h"

class stream_first_paths {
public:
    // The path `identity` first came under; when this is its first time, none, and `path`
    // is recorded as its first.
    std::optional<std::string> earlier(const file_identity& identity, const std::string& path);

private:
    struct identity_hash {
        size_t operator()(const file_identity& identity) const {
            return static_cast<size_t>(identity.second) * 0x9E3779B97F4A7C15ull ^ static_cast<size_t>(identity.first);
        }
    };
    // Where each first path begins in `text_`, which holds them all one after another,
    // each ended by a NUL: a tree's worth of paths costs a few growing blocks, not a block
    // per path.
    std::unordered_map<file_identity, size_t, identity_hash> begins_;
    std::string text_;
};
