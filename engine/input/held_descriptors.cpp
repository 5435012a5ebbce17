// The descriptors file buffers keep of their files, within a share of the process's limit.
#include <sys/resource.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cstdint>

#include "input/buffer_load.h"

namespace {

std::atomic<int64_t> held_count{0};

// A quarter of the limit on open files as it stands at the first search: the rest stays
// for the files being searched and written.
int64_t held_limit() {
    static const int64_t limit = [] {
        struct rlimit files {};
        if (::getrlimit(RLIMIT_NOFILE, &files) != 0) return int64_t{0};
        constexpr int64_t most = int64_t{1} << 16;
        if (files.rlim_cur == RLIM_INFINITY) return most;
        return std::min(most, static_cast<int64_t>(files.rlim_cur / 4));
    }();
    return limit;
}

}  // namespace

bool f_hold_descriptor(f_buffer& buffer, int fd) {
    if (fd < 0 || buffer.held_fd.load() >= 0) return false;
    if (held_count.fetch_add(1) >= held_limit()) {
        held_count.fetch_sub(1);
        return false;
    }
    buffer.held_fd.store(fd);
    return true;
}

int f_take_descriptor(f_buffer& buffer) {
    const int fd = buffer.held_fd.exchange(-1);
    if (fd >= 0) held_count.fetch_sub(1);
    return fd;
}

void f_close_descriptor(f_buffer& buffer) {
    const int fd = f_take_descriptor(buffer);
    if (fd >= 0) ::close(fd);
}
