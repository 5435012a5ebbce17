/*
 * Reads standard input whole into a file in a new private folder, offers the job a second, unnamed
 * file for its result, and copies one of the two to a stream. fill must come first: it sets the
 * folder and path that output and copy_to use, and output returns null while no folder is set.
 * copy_to removes the folder before it copies, and the destructor closes the result file and
 * removes whatever folder is still there.
 */
#include "stdin_spool.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <vector>

namespace {

// The size of the one buffer used by the reading loop in fill and by the copy loop in copy_to.
constexpr size_t chunk_bytes = 1 << 16;

std::string system_error(const std::string& what) { return what + ": " + std::strerror(errno); }

// A write may take fewer bytes than asked, so this loops until all are written; an interrupted
// call is tried again, and any other error or a write of zero bytes gives false.
bool write_all(int fd, const char* data, size_t count) {
    while (count > 0) {
        const ssize_t written = ::write(fd, data, count);
        if (written < 0 && errno == EINTR) continue;
        if (written <= 0) return false;
        data += written;
        count -= static_cast<size_t>(written);
    }
    return true;
}

}  // namespace

stdin_spool::~stdin_spool() {
    if (output_) std::fclose(output_);
    remove_folder();
}

std::FILE* stdin_spool::output() {
    if (output_ || folder_.empty()) return output_;
    // With O_TMPFILE the file has no name in the folder and goes away when its last descriptor
    // closes.
    int fd = ::open(folder_.c_str(), O_TMPFILE | O_RDWR | O_CLOEXEC, 0600);
    if (fd < 0) {
        // A file system without unnamed files: a named one, unlinked at once.
        const std::string named = folder_ + "/output";
        fd = ::open(named.c_str(), O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
        if (fd >= 0) ::unlink(named.c_str());
    }
    if (fd < 0) return nullptr;
    output_ = ::fdopen(fd, "w+");
    // The descriptor is closed when fdopen fails, and output_ stays null, so a later call tries
    // again.
    if (!output_) ::close(fd);
    return output_;
}

void stdin_spool::remove_folder() {
    if (folder_.empty()) return;
    // Removal is best effort; clearing folder_ keeps the destructor and later calls from trying
    // twice.
    std::error_code ignored;
    std::filesystem::remove_all(folder_, ignored);
    folder_.clear();
}

std::string stdin_spool::fill() {
    const char* temporary = std::getenv("TMPDIR");
    std::string pattern = std::string(temporary && *temporary ? temporary : "/tmp") + "/gravelkin-stdin-XXXXXX";
    // mkdtemp fills in the XXXXXX and makes the folder with mode 0700.
    if (!::mkdtemp(pattern.data())) return system_error("cannot make a temporary folder in " + pattern);
    folder_ = pattern;
    path_ = folder_ + "/stdin";

    // O_EXCL makes this fail rather than open a file that is already there.
    const int fd = ::open(path_.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
    if (fd < 0) return system_error("cannot create " + path_);
    std::vector<char> chunk(chunk_bytes);
    while (true) {
        const ssize_t got = ::read(STDIN_FILENO, chunk.data(), chunk.size());
        if (got < 0 && errno == EINTR) continue;
        if (got < 0) {
            const std::string error = system_error("cannot read standard input");
            ::close(fd);
            return error;
        }
        if (got == 0) break;
        if (!write_all(fd, chunk.data(), static_cast<size_t>(got))) {
            const std::string error = system_error("cannot write " + path_);
            ::close(fd);
            return error;
        }
        size_ += static_cast<uint64_t>(got);
    }
    // A failed close can be the first sign that written bytes were lost, so it is reported.
    if (::close(fd) != 0) return system_error("cannot write " + path_);
    return "";
}

std::string stdin_spool::copy_to(std::FILE* out, bool transformed) {
    // The stdio buffer must reach the file before it is read through another descriptor.
    if (transformed && (!output_ || std::fflush(output_) != 0)) return system_error("cannot write the result");
    // The duplicate shares its file offset with output_, hence the seek back to the start; closing
    // it later leaves output_ open for the destructor.
    const int fd = transformed ? ::dup(::fileno(output_)) : ::open(path_.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0 || (transformed && ::lseek(fd, 0, SEEK_SET) != 0)) return system_error("cannot read back " + path_);
    // Gone before the copy starts, so that a reader that quits early (SIGPIPE) leaves
    // nothing behind.
    remove_folder();
    std::vector<char> chunk(chunk_bytes);
    std::string error;
    // Stops at the end of the data or at the first error; an interrupted read is tried again.
    while (error.empty()) {
        const ssize_t got = ::read(fd, chunk.data(), chunk.size());
        if (got < 0 && errno == EINTR) continue;
        if (got < 0) error = system_error("cannot read back " + path_);
        if (got <= 0) break;
        if (std::fwrite(chunk.data(), 1, static_cast<size_t>(got), out) != static_cast<size_t>(got))
            error = system_error("cannot write standard output");
    }
    ::close(fd);
    return error;
}
