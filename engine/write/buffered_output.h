// Internal to the engine: the writer's output to a file, gathered and written in large
// pieces, with long runs of the input copied by the kernel where it can.
#pragma once

#include <sys/types.h>
#include <sys/uio.h>

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "pack.h"
#include "replace/replaced_input.h"
#include "write/byte_sink.h"

// The file a mapped buffer maps, open for reading, so that the writer can have long
// unchanged runs copied by the kernel from file to file (copy_file_range) instead of
// reading them through the mapping's pages. An overwrite lends the input it holds; any
// other output opens the file again, and only when it is still the file the search loaded.
// A buffer on the heap (a copy taken at search time) has no source: its bytes, not the
// file's present ones, are what is written.
class copy_source {
public:
    copy_source(const f_buffer& buffer, const std::string& path, const held_input* held);
    ~copy_source();
    copy_source(const copy_source&) = delete;
    copy_source& operator=(const copy_source&) = delete;

    // The file's offset of `bytes` when all `count` of them lie in the mapped buffer and
    // may be copied from the file; -1 otherwise (no source, or a damaged mapping).
    file_offset offset_of(const char* bytes, size_t count) const;
    int fd() const { return fd_; }

private:
    const f_buffer& buffer_;
    int fd_ = -1;
    bool owned_ = false;
};

// Hands output bytes to the file in few write calls. Short pieces (texts, bytes between
// close places) are gathered in a block; long runs of the input are written from where
// they lie (a mapping's pages), without a copy; both go out together with writev. With a
// copy source, long runs are instead copied inside the kernel from the input file, and
// its holes left as holes; where the file systems cannot copy (EXDEV, EINVAL, ENOSYS,
// EOPNOTSUPP) the rest goes by writev.
// Every few MiB written the file's pages are sent on their way to the disk, so the flush
// that makes the file durable has little left to wait for. After the first failed write
// (or an input that ends early) every further byte is dropped and failed() stays true.
// The block is sized for `expected` output bytes (at most a few MiB): a small file's
// writer then takes a small block from the heap instead of mapping, faulting in and
// unmapping a large one.
class buffered_output : public byte_sink {
public:
    explicit buffered_output(int fd, const copy_source* source = nullptr, size_t expected = SIZE_MAX);
    void put(const char* bytes, size_t count) override;
    void put_zeros(size_t count) override;
    // Writes what is still pending; false when any write failed.
    bool finish();
    bool failed() const override { return failed_; }

private:
    void flush();
    // Makes room for a piece of `count` bytes gathered in the block.
    void make_room(size_t count);
    void queue(const char* bytes, size_t count);
    // Copies what it can of a long run from the copy source; returns how many bytes.
    size_t copy_from_source(const char* bytes, size_t count);
    void count_written(size_t count);

    int fd_;
    const copy_source* source_;
    bool copying_ = true;      // until the kernel first refuses to copy between these files
    int64_t written_ = 0;      // bytes handed to the file so far
    int64_t sent_to_disk_ = 0;  // bytes whose write-back has been started
    bool ends_in_hole_ = false;  // the last bytes handed over were a skipped hole
    size_t capacity_;                  // bytes the block holds
    std::unique_ptr<char[]> pending_;  // left uninitialised: only the used part is touched
    size_t used_ = 0;
    std::vector<iovec> pieces_;  // what the next writev sends, in order
    size_t queued_ = 0;          // bytes in pieces_
    bool failed_ = false;
};
