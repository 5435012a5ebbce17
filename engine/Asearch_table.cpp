// The job's file table: opening, measuring and classifying each row's file.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <climits>
#include <cstdio>

#include "Asearch.h"
#include "Asearch_scan.h"

namespace {

bool valid_row(const std::vector<_file_>& files, int i) {
    return i >= 0 && static_cast<size_t>(i) < files.size();
}

// Opens `path` for reading only when it is a regular file. O_NONBLOCK keeps the open from
// waiting on a FIFO's writer; fstat then refuses anything that is not a regular file.
std::FILE* open_regular_file(const std::string& path) {
    struct stat info {};
    if (stat(path.c_str(), &info) != 0 || !S_ISREG(info.st_mode)) return nullptr;

    const int fd = open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY);
    if (fd < 0) return nullptr;
    const int flags = fcntl(fd, F_GETFL);
    if (fstat(fd, &info) != 0 || !S_ISREG(info.st_mode) || flags < 0 ||
        fcntl(fd, F_SETFL, flags & ~O_NONBLOCK) != 0) {
        close(fd);
        return nullptr;
    }
    std::FILE* file = fdopen(fd, "rb");
    if (!file) close(fd);
    return file;
}

// Bytes that mark a file as binary: the control codes other than tab, line feed,
// vertical tab, form feed, carriage return and NUL, and DEL.
constexpr std::array<bool, 256> binary_bytes = [] {
    std::array<bool, 256> table{};
    for (int c = 1; c <= 8; ++c) table[c] = true;
    for (int c = 14; c <= 31; ++c) table[c] = true;
    table[127] = true;
    return table;
}();

}  // namespace

void do_file::set_do_file(const std::vector<_file_>& rows) {
    if (&rows == &files) return;
    files = rows;
}

std::FILE* do_file::file_open(int i) {
    if (!valid_row(files, i)) return nullptr;
    files[i].fp = open_regular_file(files[i].path);
    return files[i].fp;
}

// Measures the open file once. A file of 2 GiB or more does not fit the 32-bit length: it
// stays unmeasured (-1) and is marked too large.
int32_t do_file::get_filelength(int i) {
    if (!valid_row(files, i)) return -1;
    _file_& row = files[i];
    if (row_peek(row.length) >= 0) return row.length;
    if (!row.fp) return -1;

    struct stat info {};
    if (fstat(fileno(row.fp), &info) != 0) return -1;
    std::rewind(row.fp);
    if (info.st_size > INT32_MAX) {
        row_poke(row.reason, reason_too_large);
        return -1;
    }
    row_poke(row.length, static_cast<int32_t>(info.st_size));
    return row.length;
}

void do_file::check_binary(int i) {
    if (!valid_row(files, i)) return;
    _file_& row = files[i];
    if (row.opts.file_format != 2) return;
    row.opts.file_format = 0;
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
                row.opts.file_format = 1;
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
