// Internal to the engine: file buffers whose bytes are a read-only mapping of the file
// instead of a copy on the heap.
#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>

// Files of at least this many bytes are mapped; smaller ones are read (unless the memory
// budget has no room for them), which below this size costs less time: on the 2-core
// build machine reading took 0.04 ms per 64 KiB file against 0.85 ms for mapping, 0.22 ms
// per 1 MiB file against 1.29 ms, and they met at about 4 MiB (0.62 ms against 0.74 ms;
// bench/bench_engine_read_or_map.cpp).
inline constexpr int64_t map_threshold = int64_t{4} << 20;

// A read-only private mapping of a whole file. A file that shrinks while it is mapped
// would make reading its lost pages a fault (SIGBUS); the engine's fault handler puts
// zero pages in their place instead and marks the mapping damaged, so every reader (the
// search, the writer, the viewer) goes on safely and the engine refuses to trust the bytes.
class file_mapping {
public:
    // Maps `size` (> 0) bytes of the open file `fd`; null when the system refuses.
    static std::shared_ptr<file_mapping> map(int fd, int64_t size);
    ~file_mapping();
    file_mapping(const file_mapping&) = delete;
    file_mapping& operator=(const file_mapping&) = delete;

    const char* bytes() const { return bytes_; }
    int64_t size() const { return size_; }
    // Whether some of its bytes were lost to a shrinking file (they read as zeros).
    bool damaged() const { return damaged_.load(std::memory_order_acquire); }
    // Called by the fault handler only.
    void mark_damaged() { damaged_.store(true, std::memory_order_release); }

    // A reader going through a mapping from start to end tells where it stands; once it
    // is release_step or more past what was last given back, the pages behind it go back
    // to the system, so a huge file never stays resident whole. A page read again later
    // comes back from the file (a lost one reads as zeros, marked damaged as ever). A
    // position behind the last release starts a new pass from the mapping's start. Does
    // nothing for bytes outside every mapping (heap buffers).
    static void release_behind(const char* position);
    static constexpr int64_t release_step = int64_t{16} << 20;

private:
    file_mapping(char* bytes, int64_t size) : bytes_(bytes), size_(size) {}

    char* bytes_;
    int64_t size_;
    std::atomic<bool> damaged_{false};
    int64_t released_ = 0;  // bytes from the start given back; guarded by the regions' lock
};
