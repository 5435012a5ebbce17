// The writer's output block: bytes are gathered and written in large pieces.
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

#include "Asearch.h"
#include "File_dispose_parts.h"

namespace {
constexpr size_t block_size = 8u << 20;
}

buffered_output::buffered_output(int fd)
    : fd_(fd), pending_(std::make_unique_for_overwrite<char[]>(block_size)) {}

void buffered_output::put(const char* bytes, size_t count) {
    if (failed_ || count == 0) return;
    if (used_ + count > block_size) {
        flush();
        // A long run goes straight from the file's content to the file.
        if (count >= block_size) {
            write_all(bytes, count);
            return;
        }
    }
    std::memcpy(pending_.get() + used_, bytes, count);
    used_ += count;
}

void buffered_output::put_zeros(size_t count) {
    while (count > 0 && !failed_) {
        if (used_ == block_size) flush();
        const size_t piece = std::min(count, block_size - used_);
        std::memset(pending_.get() + used_, 0, piece);
        used_ += piece;
        count -= piece;
    }
}

bool buffered_output::finish() {
    flush();
    return !failed_;
}

void buffered_output::flush() {
    write_all(pending_.get(), used_);
    used_ = 0;
}

// Writes in pieces of at most one block so that the host's pump runs between them.
void buffered_output::write_all(const char* bytes, size_t count) {
    while (count > 0 && !failed_) {
        asynchronous();
        const ssize_t done = ::write(fd_, bytes, std::min(count, block_size));
        if (done < 0 && errno == EINTR) continue;
        if (done <= 0) {
            failed_ = true;
            return;
        }
        bytes += done;
        count -= static_cast<size_t>(done);
    }
}
