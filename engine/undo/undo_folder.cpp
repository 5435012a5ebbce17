/*
 * Opens the undo folder and its journals one level at a time through descriptors. open_undo_folder
 * splits the root path into the folder above, the state folder and the undo folder. It opens the
 * folder above by path. It opens each lower level with open_private_level, relative to its
 * parent's descriptor, refusing links and anything untrusted_because rejects. Journal folders get
 * the same check for their one level, and journal files get the regular-file form of it. owned_fd
 * closes each descriptor when it leaves scope.
 */
#include "undo/undo_folder.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

#include "undo/journal_files.h"

namespace {

// Why `status` is no folder (or no file of `type`) that the effective user alone may
// change; "" when it is one.
std::string untrusted_because(const struct stat& status, mode_t type) {
    // The type is compared under S_IFMT because st_mode holds permission bits as well.
    if ((status.st_mode & S_IFMT) != type) return type == S_IFDIR ? "not a folder" : "not a regular file";
    if (status.st_uid != ::geteuid()) return "owned by another user";
    // Group and other write bits are checked on folders only; files are judged only by type and
    // owner.
    if (type == S_IFDIR && (status.st_mode & (S_IWGRP | S_IWOTH)) != 0) return "writable by other users";
    return "";
}

// Opens the folder `name` in `parent_fd` without following a link; "" in `problem` when
// it is missing. With `make`, makes it (0700) first where it is missing.
owned_fd open_private_level(int parent_fd, const std::string& name, const std::string& shown, bool make,
                            std::string& problem) {
    problem.clear();
    // When mkdirat fails (an existing folder, say) the code goes on to open it. Only a newly made
    // folder is flushed into its parent, so its name is durable.
    if (make && ::mkdirat(parent_fd, name.c_str(), 0700) == 0 && !flush_folder_fd(parent_fd)) {
        problem = "cannot make " + shown;
        return owned_fd();
    }
    owned_fd fd(::openat(parent_fd, name.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
    struct stat status {};
    if (!fd.valid()) {
        // A missing level is not a problem only when nothing was to be made; with `make`, missing
        // after mkdirat is an error.
        if (errno == ENOENT && !make) return owned_fd();
        // O_NOFOLLOW turns a link into ELOOP, and O_DIRECTORY turns a non-folder into ENOTDIR.
        problem = errno == ELOOP || errno == ENOTDIR ? shown + " is a link or not a folder"
                                                     : "cannot open " + shown;
        return owned_fd();
    }
    if (::fstat(fd.get(), &status) != 0) {
        problem = "cannot open " + shown;
        return owned_fd();
    }
    if (const std::string why = untrusted_because(status, S_IFDIR); !why.empty()) {
        problem = shown + " is " + why;
        return owned_fd();
    }
    return fd;
}

}  // namespace

owned_fd::~owned_fd() {
    if (fd_ >= 0) ::close(fd_);
}

owned_fd& owned_fd::operator=(owned_fd&& other) noexcept {
    // Without this check, a self-move would close its own descriptor and then keep the closed
    // number.
    if (this != &other) {
        if (fd_ >= 0) ::close(fd_);
        // The source is left at -1, so its destructor closes nothing.
        fd_ = std::exchange(other.fd_, -1);
    }
    return *this;
}

owned_fd open_undo_folder(const std::string& root, bool make, std::string& problem) {
    problem.clear();
    // For "/a/st/undo", undo_slash is 5 and state_slash is 2, so start is "/a". For "/st/undo",
    // state_slash is 0 and start is "/". "/undo" has no state level and is refused.
    const size_t undo_slash = root.rfind('/');
    const size_t state_slash = undo_slash == 0 || undo_slash == std::string::npos
                                   ? std::string::npos
                                   : root.rfind('/', undo_slash - 1);
    if (root.empty() || root[0] != '/' || state_slash == std::string::npos) {
        problem = "no folder for undo journals";
        return owned_fd();
    }
    // The folder above the state folder is the one the user named: it is taken as it is.
    const std::string start = state_slash == 0 ? "/" : root.substr(0, state_slash);
    if (make && !make_private_folders(start)) {
        problem = "cannot make the folder " + start;
        return owned_fd();
    }
    // The folder above is opened following links, as the user named it.
    const owned_fd above(::open(start.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (!above.valid()) {
        // A missing folder above sets no problem unless it was to be made.
        if (errno != ENOENT || make) problem = "cannot open " + start;
        return owned_fd();
    }
    // The state folder's name lies between the two slashes: in "/a/st/undo" it is 5 - 2 - 1 = 2
    // characters, "st".
    const std::string state_name = root.substr(state_slash + 1, undo_slash - state_slash - 1);
    const owned_fd state =
        open_private_level(above.get(), state_name, root.substr(0, undo_slash), make, problem);
    if (!state.valid()) return owned_fd();
    return open_private_level(state.get(), root.substr(undo_slash + 1), root, make, problem);
}

owned_fd open_journal_folder(int root_fd, std::string_view name, std::string& problem) {
    return open_private_level(root_fd, std::string(name), "journal " + std::string(name), false, problem);
}

owned_fd open_journal_file(int journal_fd, const char* name, int flags) {
    owned_fd fd(::openat(journal_fd, name, flags | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC));
    struct stat status {};
    if (!fd.valid()) return fd;
    // EPERM separates a refused entry from a missing one, which keeps openat's ENOENT.
    if (::fstat(fd.get(), &status) != 0 || !untrusted_because(status, S_IFREG).empty()) {
        errno = EPERM;
        return owned_fd();
    }
    return fd;
}

std::vector<std::string> entry_names(int fd, const std::function<bool(std::string_view)>& wanted) {
    std::vector<std::string> names;
    // A duplicate is listed because closedir closes the descriptor it owns, and the caller's `fd`
    // must stay open.
    const int listed = ::dup(fd);
    DIR* listing = listed < 0 ? nullptr : ::fdopendir(listed);
    if (!listing) {
        // fdopendir failed without taking the duplicate, so it is closed here.
        if (listed >= 0) ::close(listed);
        return names;
    }
    // The copy shares its offset with `fd`, which an earlier listing left at the end.
    ::rewinddir(listing);
    // readdir returns null at the end and on error alike, so an error yields the names read so
    // far.
    while (const dirent* item = ::readdir(listing))
        if (wanted(std::string_view(item->d_name))) names.emplace_back(item->d_name);
    ::closedir(listing);
    return names;
}

bool flush_folder_fd(int fd) { return ::fsync(fd) == 0; }
