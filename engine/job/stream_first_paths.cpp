/*
 * Maps each file identity to the first path seen for it, copying each path, NUL-ended, into pooled
 * blocks; a repeat gets the stored path back.
 */
#include "job/stream_first_paths.h"

#include <algorithm>
#include <cstring>

std::optional<std::string> stream_first_paths::earlier(const file_identity& identity, const std::string& path) {
    if (const char* const* found = paths_.find(identity)) return std::string(*found);
    // The +1 counts the NUL, so a 5-character path takes 6 bytes.
    const size_t size = path.size() + 1;
    if (used_ + size > block_size) {
        // A path longer than a block gets a block of its own.
        blocks_.push_back(std::make_unique_for_overwrite<char[]>(std::max(size, block_size)));
        used_ = 0;
    }
    char* const kept = blocks_.back().get() + used_;
    std::memcpy(kept, path.c_str(), size);
    used_ += size;
    paths_.try_emplace(identity, kept);
    return std::nullopt;
}
