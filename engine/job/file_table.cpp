// The job's file table: opening, measuring and classifying each row's file.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <climits>
#include <cstdio>

#include "Asearch.h"
#include "input/open_input.h"
#include "search/byte_scanners.h"
#include "input/binary_bytes.h"

namespace {

bool valid_row(const std::vector<_file_>& files, int i) {
    return i >= 0 && static_cast<size_t>(i) < files.size();
}

// Wraps a row's regular file in a stdio handle for binary reading.
std::FILE* open_row_stream(const _file_& row) {
    struct stat info {};
    bool changed = false;
    const int fd = open_row_file(row, info, changed);
    if (fd < 0) return nullptr;
    std::FILE* file = fdopen(fd, "rb");
    if (!file) close(fd);
    return file;
}

}  // namespace

// O_NONBLOCK keeps the open from waiting on a FIFO's writer or a device; fstat then refuses
// anything that is not a regular file. It may stay set: reads of a regular file never
// return early for it.
int open_regular_file(const char* path, struct stat& info, int folder_fd) {
    const int fd = openat(folder_fd, path, O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY);
    if (fd < 0) return -1;
    if (fstat(fd, &info) != 0 || !S_ISREG(info.st_mode)) {
        close(fd);
        return -1;
    }
    return fd;
}

int open_listed_file(const listed_file_place& place, struct stat& info, bool& changed) {
    const int nofollow = place.through_link ? 0 : O_NOFOLLOW;
    const int fd = openat(place.folder_fd, place.name, O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY | nofollow);
    // A link put where the walk listed a file: O_NOFOLLOW refuses it with ELOOP.
    changed = fd < 0 && errno == ELOOP;
    if (fd < 0) return -1;
    if (fstat(fd, &info) != 0 || !is_listed_file(info, place.device, place.inode)) {
        changed = true;
        close(fd);
        return -1;
    }
    return fd;
}

bool is_listed_file(const struct stat& info, dev_t device, ino_t inode) {
    return S_ISREG(info.st_mode) && info.st_dev == device && info.st_ino == inode;
}

int open_row_file(const _file_& row, struct stat& info, bool& changed) {
    changed = false;
    if (!row.listed.known()) return open_regular_file(row.path.c_str(), info);
    const listed_file_place place{AT_FDCWD, row.path.c_str(), row.listed.through_link,
                                  static_cast<dev_t>(row.listed.device), static_cast<ino_t>(row.listed.inode)};
    return open_listed_file(place, info, changed);
}

void do_file::set_do_file(const std::vector<_file_>& rows) {
    if (&rows == &files) return;
    files = rows;
}

std::FILE* do_file::file_open(int i) {
    if (!valid_row(files, i)) return nullptr;
    files[i].fp = open_row_stream(files[i]);
    return files[i].fp;
}

bool store_length(_file_& row, file_offset size) {
    if (size > largest_file_length) {
        row_poke(row.reason, reason_too_large);
        return false;
    }
    row_poke(row.length, size);
    return true;
}

// Measures the open file once and leaves it positioned at its start.
file_offset do_file::get_filelength(int i) {
    if (!valid_row(files, i)) return -1;
    _file_& row = files[i];
    if (row_peek(row.length) >= 0) return row.length;
    if (!row.fp) return -1;

    struct stat info {};
    if (fstat(fileno(row.fp), &info) != 0) return -1;
    std::rewind(row.fp);
    return store_length(row, info.st_size) ? row.length : -1;
}

void do_file::check_binary(int i) {
    if (!valid_row(files, i)) return;
    _file_& row = files[i];
    if (row.opts.file_format != file_format_choice::automatic) return;
    row.opts.file_format = file_format_choice::text;
    if (!row.fp || row.length <= 0) return;

    static constexpr size_t block_size = 64 * 1024;
    std::array<unsigned char, block_size> block;
    int64_t left = row.length;
    int64_t since_pump = 0;
    while (left > 0) {
        const size_t want = static_cast<size_t>(std::min<int64_t>(left, block_size));
        const size_t got = std::fread(block.data(), 1, want, row.fp);
        for (size_t k = 0; k < got; ++k) {
            if (binary_bytes[block[k]]) {
                row.opts.file_format = file_format_choice::binary;
                return;
            }
        }
        if (got < want) return;
        left -= static_cast<int64_t>(got);
        since_pump += static_cast<int64_t>(got);
        if (since_pump >= scan::pump_stride) {
            asynchronous();
            since_pump = 0;
        }
    }
}

void do_file::f_close(int i) {
    if (!valid_row(files, i) || !files[i].fp) return;
    std::fclose(files[i].fp);
    files[i].fp = nullptr;
}

options do_file::get_option(const std::string& path) const {
    for (const _file_& row : files)
        if (row.path == path) return row.opts;
    return options{};
}

options do_file::get_option(int i) const {
    if (!valid_row(files, i)) return options{};
    return files[i].opts;
}
