// Checking the input file of an overwrite, and locking it against other runs of this
// program while it is replaced.
#include "replace/replaced_input.h"

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <thread>

#include "base/fault_hooks.h"
#include "input/buffer_load.h"
#include "replace/file_replacement.h"

namespace {

// How long a run waits for another run to let go of a file. Runs hold the lock only for
// a final check and a rename, so a longer wait means a program that holds it for itself.
constexpr auto lock_patience = std::chrono::seconds(10);

int64_t nanoseconds(const timespec& time) {
    return static_cast<int64_t>(time.tv_sec) * 1'000'000'000 + time.tv_nsec;
}

// The change time is left out: the rename itself changes it (the old file loses its name).
bool same_content_state(const struct stat& a, const struct stat& b) {
    return a.st_size == b.st_size && mtime_ns(a) == mtime_ns(b);
}

}  // namespace

int64_t mtime_ns(const struct stat& status) { return nanoseconds(status.st_mtim); }
int64_t ctime_ns(const struct stat& status) { return nanoseconds(status.st_ctim); }

namespace {

// As same_as_loaded, with the change time expected to be `ctime` (-1: not compared).
bool same_as_recorded(const struct stat& now, const f_buffer& loaded, int64_t ctime) {
    auto differs = [](int64_t recorded, int64_t current) {
        return recorded >= 0 && recorded != current;
    };
    return S_ISREG(now.st_mode) && !differs(loaded.disk_size, now.st_size) &&
           !differs(loaded.disk_mtime_ns, mtime_ns(now)) && !differs(ctime, ctime_ns(now)) &&
           !differs(loaded.disk_inode, static_cast<int64_t>(now.st_ino)) &&
           !differs(loaded.disk_device, static_cast<int64_t>(now.st_dev));
}

}  // namespace

// Whether the file of `now` is the one whose state `loaded` recorded (unknown fields, -1,
// are not compared).
bool same_as_loaded(const struct stat& now, const f_buffer& loaded) {
    return same_as_recorded(now, loaded, loaded.disk_ctime_ns);
}

void remember_disk_state(f_buffer& buffer, const struct stat& status) {
    buffer.disk_size = status.st_size;
    buffer.disk_mtime_ns = mtime_ns(status);
    buffer.disk_ctime_ns = ctime_ns(status);
    buffer.disk_inode = static_cast<int64_t>(status.st_ino);
    buffer.disk_device = static_cast<int64_t>(status.st_dev);
}

write_failure changed_since_search(const std::string& path, int folder) {
    struct stat status {};
    const bool gone = ::fstatat(folder, path.c_str(), &status, AT_SYMLINK_NOFOLLOW) != 0 && errno == ENOENT;
    return gone ? write_failure::deleted_since_search : write_failure::changed_since_search;
}

held_input::~held_input() {
    if (fd_ >= 0) ::close(fd_);  // also lets go of the lock
}

write_failure held_input::open(const std::string& path, f_buffer& loaded) {
    if (fd_ < 0) {
        fd_ = f_take_descriptor(loaded);
        from_search_ = fd_ >= 0;
    }
    if (from_search_) return look_at(path, loaded);
    if (fd_ >= 0) ::close(fd_);
    fd_ = ::open(path.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
    met_link_ = fd_ < 0 && errno == ELOOP;
    if (fd_ < 0 || ::fstat(fd_, &status_) != 0 || !same_as_loaded(status_, loaded))
        return changed_since_search(path);
    return write_failure::none;
}

// The search's descriptor is of the file whose identity `loaded` recorded from it, so the
// name leads to that file exactly when its status matches the record; that status is then
// the descriptor's file's own.
write_failure held_input::look_at(const std::string& path, const f_buffer& loaded) {
    met_link_ = false;
    if (::fstatat(AT_FDCWD, path.c_str(), &status_, AT_SYMLINK_NOFOLLOW) != 0) return changed_since_search(path);
    met_link_ = S_ISLNK(status_.st_mode);
    const bool identity_known = loaded.disk_inode >= 0 && loaded.disk_device >= 0;
    if (!identity_known || !same_as_loaded(status_, loaded)) return write_failure::changed_since_search;
    return write_failure::none;
}

int held_input::link_into(int folder, const std::string& name, const f_buffer& loaded) {
    struct stat now {};
    if (::fstat(fd_, &now) != 0 || !same_as_loaded(now, loaded)) return ESTALE;
    if (!(engine_hooks.link_into ? engine_hooks.link_into : link_descriptor)(fd_, folder, name.c_str())) return errno;
    if (::fstat(fd_, &now) != 0) {
        const int failure = errno;
        ::unlinkat(folder, name.c_str(), 0);
        return failure;
    }
    linked_ctime_ns_ = ctime_ns(now);
    return 0;
}

void held_input::unlink_from(int folder, const std::string& name, f_buffer& loaded) {
    struct stat before {}, named {}, after {};
    if (::fstat(fd_, &before) != 0 || before.st_nlink < 2 ||
        ::fstatat(folder, name.c_str(), &named, AT_SYMLINK_NOFOLLOW) != 0 || named.st_dev != before.st_dev ||
        named.st_ino != before.st_ino || ::unlinkat(folder, name.c_str(), 0) != 0)
        return;
    if (ctime_ns(before) == linked_ctime_ns_ && loaded.disk_ctime_ns >= 0 && ::fstat(fd_, &after) == 0)
        loaded.disk_ctime_ns = ctime_ns(after);
}

write_failure held_input::lock() {
    const auto give_up = std::chrono::steady_clock::now() + lock_patience;
    while (::flock(fd_, LOCK_EX | LOCK_NB) != 0) {
        // Where the file system has no such locks (some network file systems), the final
        // check still guards against every change made before it.
        if (errno == EBADF || errno == ENOLCK || errno == EOPNOTSUPP) return write_failure::none;
        if (errno != EWOULDBLOCK && errno != EINTR) return write_failure::cannot_write;
        if (std::chrono::steady_clock::now() > give_up) return write_failure::locked;
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return write_failure::none;
}

// One look at the name does for both: when it names the held file, its status is the held
// file's status (the same inode), and a symbolic link put there has an inode of its own.
write_failure held_input::check_again(int folder, const std::string& name, const f_buffer& loaded) {
    if (::fstatat(folder, name.c_str(), &checked_, AT_SYMLINK_NOFOLLOW) != 0 ||
        checked_.st_dev != status_.st_dev || checked_.st_ino != status_.st_ino ||
        !same_as_recorded(checked_, loaded, linked_ctime_ns_ >= 0 ? linked_ctime_ns_ : loaded.disk_ctime_ns))
        return changed_since_search(name, folder);
    return write_failure::none;
}

bool held_input::changed_after_check() const {
    struct stat now {};
    return ::fstat(fd_, &now) != 0 || !same_content_state(now, checked_);
}
