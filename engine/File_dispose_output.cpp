// The writer's output: bytes are gathered, and long runs of the input referred to, and
// written in large pieces.
#include <sys/uio.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

#include "Asearch.h"
#include "File_aux_map.h"
#include "File_dispose_parts.h"

namespace {
constexpr size_t block_size = 8u << 20;    // gathered bytes, and bytes sent by one writev
constexpr size_t direct_from = 64u << 10;  // runs this long are written from where they lie
constexpr size_t max_pieces = 1024;        // IOV_MAX
}  // namespace

buffered_output::buffered_output(int fd)
    : fd_(fd), pending_(std::make_unique_for_overwrite<char[]>(block_size)) {
    pieces_.reserve(64);
}

void buffered_output::put(const char* bytes, size_t count) {
    if (failed_ || count == 0) return;
    if (count >= direct_from) {
        // The input's bytes stay where they are until the writev that sends them, which
        // comes before the writer lets go of the input. A huge run goes out a block at a
        // time, so its mapped pages can go back to the system behind it.
        while (count > block_size) {
            if (pieces_.size() == max_pieces) flush();
            queue(bytes, block_size);
            flush();
            bytes += block_size;
            count -= block_size;
        }
        if (pieces_.size() == max_pieces) flush();
        queue(bytes, count);
    } else {
        make_room(count);
        std::memcpy(pending_.get() + used_, bytes, count);
        queue(pending_.get() + used_, count);
        used_ += count;
    }
    if (queued_ >= block_size) flush();
}

void buffered_output::put_zeros(size_t count) {
    while (count > 0 && !failed_) {
        const size_t piece = std::min(count, block_size - used_);
        if (piece == 0 || pieces_.size() == max_pieces) {
            flush();
            continue;
        }
        std::memset(pending_.get() + used_, 0, piece);
        queue(pending_.get() + used_, piece);
        used_ += piece;
        count -= piece;
        if (queued_ >= block_size) flush();
    }
}

bool buffered_output::finish() {
    flush();
    return !failed_;
}

void buffered_output::make_room(size_t count) {
    if (used_ + count > block_size || pieces_.size() == max_pieces) flush();
}

// A piece that continues the last one in memory only lengthens it.
void buffered_output::queue(const char* bytes, size_t count) {
    queued_ += count;
    if (!pieces_.empty()) {
        iovec& last = pieces_.back();
        if (static_cast<const char*>(last.iov_base) + last.iov_len == bytes) {
            last.iov_len += count;
            return;
        }
    }
    pieces_.push_back({const_cast<char*>(bytes), count});
}

// Sends the queued pieces, going on after a write that took only part of them.
void buffered_output::flush() {
    size_t first = 0;
    while (first < pieces_.size() && !failed_) {
        asynchronous();
        const ssize_t done = ::writev(fd_, pieces_.data() + first, static_cast<int>(pieces_.size() - first));
        if (done < 0 && errno == EINTR) continue;
        if (done <= 0) {
            failed_ = true;
            break;
        }
        auto left = static_cast<size_t>(done);
        while (first < pieces_.size() && left >= pieces_[first].iov_len) left -= pieces_[first++].iov_len;
        if (left > 0) {
            pieces_[first].iov_base = static_cast<char*>(pieces_[first].iov_base) + left;
            pieces_[first].iov_len -= left;
        }
    }
    // The input's pages sent so far may go back to the system (when they are mapped):
    // behind the end of the last piece that was not gathered in the block.
    for (auto piece = pieces_.rbegin(); piece != pieces_.rend() && !failed_; ++piece) {
        const char* begin = static_cast<const char*>(piece->iov_base);
        if (begin >= pending_.get() && begin < pending_.get() + block_size) continue;
        file_mapping::release_behind(begin + piece->iov_len - 1);
        break;
    }
    pieces_.clear();
    queued_ = 0;
    used_ = 0;
}
