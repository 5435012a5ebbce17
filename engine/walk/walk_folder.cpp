// The open folders a walk shares with the files it hands over.
#include "walk/walk_folder.h"

#include <sys/resource.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>

namespace {

std::atomic<size_t> open_folders{0};

}  // namespace

walk_folder_fd::walk_folder_fd(int descriptor) : fd(descriptor) { open_folders.fetch_add(1, std::memory_order_relaxed); }

walk_folder_fd::~walk_folder_fd() {
    if (fd >= 0) ::close(fd);
    open_folders.fetch_sub(1, std::memory_order_relaxed);
}

size_t walk_folder_fd::open_count() { return open_folders.load(std::memory_order_relaxed); }

// A quarter of the limit as it stands now, as for the descriptors file buffers keep: the
// rest stays for the files being searched and written.
size_t walk_folder_fd::shared_limit() {
    constexpr size_t most = 4096;
    struct rlimit files {};
    if (::getrlimit(RLIMIT_NOFILE, &files) != 0) return 0;
    if (files.rlim_cur == RLIM_INFINITY) return most;
    return std::min<size_t>(most, files.rlim_cur / 4);
}
