// Internal to the engine: the first path each file of a streamed search came under, so
// that a later name of the same file is told which one it repeats.
#pragma once

#include <cstddef>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "base/identity_hash.h"
#include "job/scan_job_state.h"

class stream_first_paths {
public:
    // The path `identity` first came under; when this is its first time, none, and `path`
    // is recorded as its first.
    std::optional<std::string> earlier(const file_identity& identity, const std::string& path);

private:
    // The paths, each ended by a NUL, one after another in blocks that are filled and never
    // moved: a tree's worth of paths costs a few blocks, not one allocation per path, and
    // no block is copied as it grows.
    static constexpr size_t block_size = size_t{64} << 10;
    std::vector<std::unique_ptr<char[]>> blocks_;
    size_t used_ = block_size;  // in the last block
    identity_map<const char*> paths_;
};
