// Internal to the engine: a hash of a file's identity (its device and inode), for the
// tables that tell whether a file was met before.
#pragma once

#include <sys/types.h>

#include <cstddef>
#include <utility>

struct identity_hash {
    size_t operator()(const std::pair<dev_t, ino_t>& identity) const {
        return static_cast<size_t>(identity.second) * 0x9E3779B97F4A7C15ull ^ static_cast<size_t>(identity.first);
    }
};
