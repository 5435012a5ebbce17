// Flushing many files at once through io_uring: one call submits an fsync of each, and
// the kernel's own workers serve them side by side, so that the file system commits them
// together, without a thread of this process per flush.
#pragma once

#include <optional>
#include <vector>

// fsync of every descriptor of `fds`; true when each succeeded, false when any failed
// (none of them may then be trusted), nullopt when io_uring cannot be used here (an older
// kernel, or one that forbids it) and nothing was flushed.
std::optional<bool> fsync_through_ring(const std::vector<int>& fds);
