#include "replace/ring_flush.h"

#include <liburing.h>

#include <algorithm>

namespace {

// The most flushes submitted in one call: a round's files and the folders beside them
// mostly fit; more are flushed in several calls.
constexpr unsigned ring_entries = 256;

// Submits an fsync of each of `count` descriptors from `fds` and waits for all; false when
// any failed or could not be submitted.
bool flush_part(io_uring& ring, const int* fds, unsigned count) {
    for (unsigned k = 0; k < count; ++k) {
        io_uring_sqe* entry = io_uring_get_sqe(&ring);
        io_uring_prep_fsync(entry, fds[k], 0);
    }
    int submitted;
    do submitted = io_uring_submit_and_wait(&ring, count);
    while (submitted == -EINTR);
    bool flushed = submitted == static_cast<int>(count);
    // Every submitted flush is waited for, failed or not: the ring is reused next.
    for (int done = 0; done < std::max(submitted, 0); ++done) {
        io_uring_cqe* completion = nullptr;
        if (io_uring_wait_cqe(&ring, &completion) != 0) return false;
        flushed = flushed && completion->res == 0;
        io_uring_cqe_seen(&ring, completion);
    }
    return flushed;
}

}  // namespace

std::optional<bool> fsync_through_ring(const std::vector<int>& fds) {
    io_uring ring;
    if (io_uring_queue_init(ring_entries, &ring, 0) != 0) return std::nullopt;
    bool flushed = true;
    // After a failure the rest need no flush: the batch is not trusted either way.
    for (size_t from = 0; flushed && from < fds.size(); from += ring_entries) {
        const auto count = static_cast<unsigned>(std::min<size_t>(ring_entries, fds.size() - from));
        flushed = flush_part(ring, fds.data() + from, count);
    }
    io_uring_queue_exit(&ring);
    return flushed;
}
