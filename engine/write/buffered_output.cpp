// The writer's output: bytes are gathered, and long runs of the input referred to (or
// copied from the input file by the kernel), and written in large pieces.
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/uio.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <tuple>
#include <utility>

#include "Asearch.h"
#include "base/fault_hooks.h"
#include "input/buffer_load.h"
#include "input/mapped_buffer.h"
#include "write/buffered_output.h"

namespace {
constexpr size_t block_size = 8u << 20;    // gathered bytes, and bytes sent by one writev
constexpr size_t direct_from = 64u << 10;  // runs this long are written from where they lie
// A shorter run is gathered in the block, so the block holds at least one.
constexpr size_t min_block_size = direct_from;
constexpr size_t max_pieces = 1024;        // IOV_MAX
// Write-back is started for every this many bytes written: the disk works while the
// writer goes on, and the dirty pages of a huge output never pile up.
constexpr int64_t writeback_step = int64_t{32} << 20;

// The kernel cannot copy between these two files; plain writes can.
bool copy_unsupported(int error) {
    return error == EXDEV || error == EINVAL || error == ENOSYS || error == EOPNOTSUPP;
}

ssize_t copy_range(int in, off_t* in_offset, int out, size_t count) {
    if (engine_hooks.copy_range) return engine_hooks.copy_range(in, in_offset, out, count);
    return ::copy_file_range(in, in_offset, out, nullptr, count, 0);
}

}  // namespace

copy_source::copy_source(const f_buffer& buffer, const std::string& path, const held_input* held)
    : buffer_(buffer) {
    if (!buffer.mapping || buffer.released) return;
    if (held) {
        fd_ = held->fd();
        return;
    }
    fd_ = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd_ < 0) return;
    owned_ = true;
    // The same file, unchanged: a file put in its place since would give other bytes.
    struct stat now {};
    if (::fstat(fd_, &now) != 0 || !same_as_loaded(now, buffer)) {
        ::close(fd_);
        fd_ = -1;
    }
}

copy_source::~copy_source() {
    if (owned_ && fd_ >= 0) ::close(fd_);
}

file_offset copy_source::offset_of(const char* bytes, size_t count) const {
    if (fd_ < 0 || f_damaged(buffer_)) return -1;
    const char* begin = buffer_.data;
    if (bytes < begin || bytes > begin + buffer_.length ||
        count > static_cast<size_t>(begin + buffer_.length - bytes))
        return -1;
    return bytes - begin;
}

buffered_output::buffered_output(int fd, const copy_source* source, size_t expected)
    : fd_(fd), source_(source), capacity_(std::clamp<size_t>(expected, min_block_size, block_size)),
      pending_(std::make_unique_for_overwrite<char[]>(capacity_)) {
    pieces_.reserve(64);
}

void buffered_output::put(const char* bytes, size_t count) {
    if (failed_ || count == 0) return;
    if (count >= direct_from) {
        const size_t copied = copy_from_source(bytes, count);
        bytes += copied;
        count -= copied;
        if (failed_ || count == 0) return;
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
        const size_t piece = std::min(count, capacity_ - used_);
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
    // A hole skipped at the end still belongs to the file's length.
    if (ends_in_hole_ && !failed_ && ::ftruncate(fd_, written_) != 0) failed_ = true;
    return !failed_;
}

void buffered_output::make_room(size_t count) {
    if (used_ + count > capacity_ || pieces_.size() == max_pieces) flush();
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

// Where the data after `from` begins in the file `fd` (`end` when a hole lasts to it), and
// where the hole after that data begins; the whole range is data where the file system
// cannot tell, or where the file no longer reaches `end` (the copy then finds it short).
std::pair<off_t, off_t> next_data(int fd, off_t from, off_t end) {
    off_t data = ::lseek(fd, from, SEEK_DATA);
    struct stat status {};
    if (data < 0)
        data = errno == ENXIO && ::fstat(fd, &status) == 0 && status.st_size >= end ? end : from;
    data = std::min(data, end);
    if (data == end) return {end, end};
    off_t hole = ::lseek(fd, data, SEEK_HOLE);
    if (hole < 0) hole = end;
    return {data, std::min(hole, end)};
}

size_t buffered_output::copy_from_source(const char* bytes, size_t count) {
    if (!source_ || !copying_) return 0;
    const file_offset offset = source_->offset_of(bytes, count);
    if (offset < 0) return 0;
    flush();  // what comes before the run goes first
    off_t from = static_cast<off_t>(offset);
    const off_t end = from + static_cast<off_t>(count);
    size_t done = 0;
    off_t data_end = from;  // the end of the input's data being copied
    while (done < count && !failed_) {
        asynchronous();
        if (from == data_end) {
            // A hole of the input (a sparse file, a disk image) stays a hole: the output
            // skips it, and reads as the same zeros without their being written.
            off_t data = 0;
            std::tie(data, data_end) = next_data(source_->fd(), from, end);
            if (data > from) {
                if (::lseek(fd_, data - from, SEEK_CUR) < 0) {
                    failed_ = true;
                    break;
                }
                done += static_cast<size_t>(data - from);
                written_ += data - from;
                ends_in_hole_ = true;
                from = data;
                continue;
            }
        }
        const ssize_t copied = copy_range(source_->fd(), &from, fd_, std::min<size_t>(static_cast<size_t>(data_end - from), block_size));
        if (copied < 0 && errno == EINTR) continue;
        if (copied < 0 && copy_unsupported(errno)) {
            copying_ = false;  // and the rest of this run goes by writev
            break;
        }
        // Nothing copied before the run's end: the file is shorter than the search saw it.
        if (copied <= 0) {
            failed_ = true;
            break;
        }
        done += static_cast<size_t>(copied);
        count_written(static_cast<size_t>(copied));
    }
    return done;
}

// Starts write-back of what was written since the last start. Its outcome is left to the
// flush that makes the file durable, which reports any write error.
void buffered_output::count_written(size_t count) {
    written_ += static_cast<int64_t>(count);
    ends_in_hole_ = false;
    if (written_ - sent_to_disk_ < writeback_step) return;
    ::sync_file_range(fd_, sent_to_disk_, written_ - sent_to_disk_, SYNC_FILE_RANGE_WRITE);
    sent_to_disk_ = written_;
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
        count_written(static_cast<size_t>(done));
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
        if (begin >= pending_.get() && begin < pending_.get() + capacity_) continue;
        file_mapping::release_behind(begin + piece->iov_len - 1);
        break;
    }
    pieces_.clear();
    queued_ = 0;
    used_ = 0;
}
