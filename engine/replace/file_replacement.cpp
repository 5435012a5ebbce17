// Replacing a file only with a complete, flushed new version of it; an input file keeps
// what makes it the user's file, and is checked again just before it is replaced.
#include <fcntl.h>
#include <stdio.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <optional>
#include <system_error>
#include <thread>
#include <vector>

#include "base/fault_hooks.h"
#include "base/paths.h"
#include "replace/replaced_input.h"
#include "replace/attributes.h"
#include "replace/file_replacement.h"
#include "replace/ring_flush.h"
#include "replace/temporaries.h"

// A file being written that has no visible name until it is committed. Where the file
// system cannot make nameless files, it carries a hidden temporary name instead.
class pending_file {
public:
    // Made in `folder` with the permission bits `mode` (less the process's umask).
    pending_file(const std::string& folder, mode_t mode) : folder_(folder) { make(mode); }
    // Made in the folder open at `folder_fd`, which it takes over; the names it is given
    // and committed to are then names in that folder.
    pending_file(int folder_fd, mode_t mode) : folder_("."), at_(folder_fd) { make(mode); }
    ~pending_file() {
        if (fd_ >= 0) ::close(fd_);
        if (!temp_name_.empty()) ::unlinkat(at_, temp_name_.c_str(), 0);
        if (at_ >= 0) ::close(at_);
    }
    pending_file(const pending_file&) = delete;
    pending_file& operator=(const pending_file&) = delete;

    int fd() const { return fd_; }
    // The folder the names given to commit are relative to (AT_FDCWD: paths).
    int folder() const { return at_; }

    enum class outcome { done, failed, other_file_there };

    // Puts the file at `target`, replacing what is there in one step. With `old` (the
    // device and inode of the file there, which keeps another name of its own), the two
    // trade places instead, and the name left behind must then hold `old`: it is removed.
    // Should another file have taken the old one's place since it was last checked, a
    // second swap gives that file its place back untouched (other_file_there).
    outcome commit(const std::string& target, const struct stat* old) {
        if (temp_name_.empty() && !give_name()) return outcome::failed;
        const char* temp = temp_name_.c_str();
        if (old && ::renameat2(at_, temp, at_, target.c_str(), RENAME_EXCHANGE) == 0) {
            struct stat moved {};
            if (::fstatat(at_, temp, &moved, AT_SYMLINK_NOFOLLOW) == 0 && moved.st_dev == old->st_dev &&
                moved.st_ino == old->st_ino) {
                // The old file lives on under its other name; a kill before this leaves a
                // second name of it that the next run in this folder removes.
                ::unlinkat(at_, temp, 0);
                temp_name_.clear();
                return outcome::done;
            }
            // Where the swap back fails (the target's name gone meanwhile), that file is put
            // back by name; failing that too (a name taken again at once), it is left under
            // the hidden name rather than removed with our temporary file.
            if (::renameat2(at_, temp, at_, target.c_str(), RENAME_EXCHANGE) != 0 &&
                ::renameat2(at_, temp, at_, target.c_str(), RENAME_NOREPLACE) != 0)
                temp_name_.clear();
            return outcome::other_file_there;
        }
        if (old && errno == ENOENT) return outcome::other_file_there;  // the old file's name is gone
        // A file system that cannot swap names: the old file keeps its other name all the same.
        if (old && errno != EINVAL && errno != ENOSYS && errno != EOPNOTSUPP) return outcome::failed;
        if (::renameat(at_, temp, at_, target.c_str()) != 0) return outcome::failed;
        temp_name_.clear();
        return outcome::done;
    }

private:
    void make(mode_t mode) {
        fd_ = ::openat(at_, folder_.c_str(), O_TMPFILE | O_WRONLY | O_CLOEXEC, mode);
        if (fd_ >= 0) return;
        for (int attempt = 0; attempt < 100; ++attempt) {
            std::string name = temporary_name(folder_);
            fd_ = ::openat(at_, name.c_str(), O_CREAT | O_EXCL | O_NOFOLLOW | O_WRONLY | O_CLOEXEC, mode);
            if (fd_ >= 0) {
                temp_name_ = std::move(name);
                return;
            }
            if (errno != EEXIST) return;
        }
    }

    // Links a nameless file into its folder under a temporary name.
    bool give_name() {
        for (int attempt = 0; attempt < 100; ++attempt) {
            std::string name = temporary_name(folder_);
            if (link_descriptor(fd_, at_, name.c_str())) {
                temp_name_ = std::move(name);
                return true;
            }
            if (errno != EEXIST) return false;
        }
        return false;
    }

    std::string folder_;
    std::string temp_name_;
    int at_ = AT_FDCWD;  // the folder names are relative to
    int fd_ = -1;
};

// Straight from the descriptor where the process may (it needs the right to look up any
// file), else through its name in /proc; which works is learnt once.
bool link_descriptor(int fd, int folder, const char* name) {
    static std::atomic<bool> by_descriptor{true};
    if (by_descriptor) {
        if (::linkat(fd, "", folder, name, AT_EMPTY_PATH) == 0) return true;
        if (errno != ENOENT && errno != EPERM) return false;
        by_descriptor = false;
    }
    const std::string self = "/proc/self/fd/" + std::to_string(fd);
    return ::linkat(AT_FDCWD, self.c_str(), folder, name, AT_SYMLINK_FOLLOW) == 0;
}

namespace {

// The owner and group of the files this process makes (asked once: the engine never
// changes them).
uid_t process_user() {
    static const uid_t user = ::geteuid();
    return user;
}
gid_t process_group() {
    static const gid_t group = ::getegid();
    return group;
}

// Whether the user may not write the file (by its mode, or by the system's say). Its owner,
// and the administrator, may write it whenever its owner's write bit is set.
bool read_only(const std::string& path, const struct stat& status) {
    if (!(status.st_mode & S_IWUSR)) return true;
    if (process_user() == 0 || process_user() == status.st_uid) return false;
    return ::faccessat(AT_FDCWD, path.c_str(), W_OK, AT_EACCESS) != 0;
}

// The permission bits the new file is made with: the old file's, less the group's while
// the new file's group may be another (a file system without nameless files shows it by
// name), so its bytes are never open to more people than the old file's were.
mode_t creation_mode(const struct stat& old) {
    const mode_t mode = old.st_mode & 0777;
    return old.st_gid == process_group() ? mode : mode & ~mode_t{070};
}

// Gives the new file the owner of the old one. Only a privileged process may give a file
// away, so for other users this fails exactly when the old owner is someone else.
bool keep_owner(int new_fd, const struct stat& old) {
    return ::fchown(new_fd, old.st_uid, old.st_gid) == 0;
}

void reach(replace_stage stage, const std::string& target) {
    if (engine_hooks.replace_stage_reached) engine_hooks.replace_stage_reached(stage, target);
}

// What keeps the old file from being replaced before anything is written; none when nothing.
write_failure refusal_before_writing(const std::string& target, const held_input& old, int new_fd,
                                   const write_allowances& allowed) {
    const struct stat& status = old.status();
    if (status.st_nlink > 1 && !allowed.break_links) return write_failure::other_hard_links;
    // A file of another owner is given away before anything is written; a file this process
    // could have made keeps its owner as it is (keep_traits looks again).
    const bool owned_like_new = status.st_uid == process_user() && status.st_gid == process_group();
    if (!owned_like_new && !keep_owner(new_fd, status) && !allowed.force) return write_failure::cannot_keep_owner;
    if (read_only(target, status) && !allowed.force) return write_failure::read_only;
    return write_failure::none;
}

// Gives the written file the owner, permission bits and attributes of the old one, each
// only where its status (in `written`) shows it differs: a folder that passes its group on,
// a umask, set-id bits (writing clears them).
write_failure keep_traits(int new_fd, const held_input& old, const write_allowances& allowed,
                        struct stat& written) {
    const struct stat& status = old.status();
    if (::fstat(new_fd, &written) != 0) return write_failure::cannot_write;
    // The owner first: changing it may clear set-id bits that the mode then restores.
    if ((written.st_uid != status.st_uid || written.st_gid != status.st_gid) &&
        !keep_owner(new_fd, status) && !allowed.force)
        return write_failure::cannot_keep_owner;
    // Set-id bits are never there yet (the file is made without them), so a file that had
    // them always gets its mode again, after any change of owner.
    if ((written.st_mode & 07777) != (status.st_mode & 07777) && ::fchmod(new_fd, status.st_mode & 07777) != 0)
        return write_failure::cannot_write;
    // After the mode: setting the mode would otherwise change the copied ACL's mask.
    if (!copy_attributes(old.fd(), new_fd) && !allowed.force) return write_failure::cannot_keep_attributes;
    return write_failure::none;
}

}  // namespace

file_replacement::file_replacement() = default;

file_replacement::~file_replacement() {
    if (!linked_name_.empty() && !swapped_) old_->unlink_from(linked_folder_, linked_name_, *input_->loaded);
}

int file_replacement::fd() const { return file_ ? file_->fd() : -1; }

int file_replacement::link_old_file(int folder, const std::string& name) {
    if (!old_ || !input_ || !file_ || !linked_name_.empty()) return EINVAL;
    const int failure = old_->link_into(folder, name, *input_->loaded);
    if (failure == 0) {
        linked_folder_ = folder;
        linked_name_ = name;
    }
    return failure;
}

write_failure file_replacement::stage(const std::string& target, const replaced_input* input,
                                    const std::function<bool(int fd)>& fill) {
    target_ = target;
    input_ = input;
    if (input) {
        old_ = std::make_unique<held_input>();
        write_failure changed = old_->open(target_, *input->loaded);
        // A link is replaced through to its file. Resolved only when met, so a plain file
        // costs no look at its path.
        if (old_->met_link()) {
            target_ = resolved_path(target);
            changed = target_.empty() ? changed_since_search(target) : old_->open(target_, *input->loaded);
        }
        if (changed != write_failure::none) return changed;
    }
    path_parts parts = split_path(target_);
    if (parts.folder.empty()) parts.folder = "/";
    if (input) {
        // From here on the old file's folder is held open and its name looked at and
        // replaced relative to it: a folder of its path swapped for a link meanwhile
        // cannot lead the new file elsewhere.
        const int folder_fd = ::open(parts.folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
        struct stat named {};
        const bool held = folder_fd >= 0 && ::fstatat(folder_fd, parts.name.c_str(), &named, AT_SYMLINK_NOFOLLOW) == 0 &&
                          named.st_dev == old_->status().st_dev && named.st_ino == old_->status().st_ino;
        if (!held) {
            if (folder_fd >= 0) ::close(folder_fd);
            return write_failure::changed_since_search;
        }
        remove_stale_temporaries(parts.folder, folder_fd);
        name_in_folder_ = parts.name;
        file_ = std::make_unique<pending_file>(folder_fd, creation_mode(old_->status()));
    } else {
        remove_stale_temporaries(parts.folder);
        file_ = std::make_unique<pending_file>(parts.folder, 0666);
    }
    if (file_->fd() < 0) return write_failure::cannot_write;
    if (input) {
        const write_failure refused = refusal_before_writing(target_, *old_, file_->fd(), input->allowances);
        if (refused != write_failure::none) return refused;
    }
    if (!fill(file_->fd())) return write_failure::cannot_write;
    if (input) {
        const write_failure lost = keep_traits(file_->fd(), *old_, input->allowances, written_);
        if (lost != write_failure::none) return lost;
    }
    return write_failure::none;
}

write_failure file_replacement::stage_in(int folder_fd, const std::string& name, const std::string& target, mode_t mode,
                                       const std::function<bool(int fd)>& fill) {
    target_ = target;
    name_in_folder_ = name;
    remove_stale_temporaries(split_path(target).folder, folder_fd);
    file_ = std::make_unique<pending_file>(folder_fd, mode);
    struct stat there {};
    if (::fstatat(folder_fd, name.c_str(), &there, AT_SYMLINK_NOFOLLOW) == 0 && S_ISLNK(there.st_mode))
        return write_failure::output_is_link;
    if (file_->fd() < 0 || !fill(file_->fd())) return write_failure::cannot_write;
    return write_failure::none;
}

write_failure file_replacement::commit(struct stat* written) {
    if (input_) {
        // From here to the rename, other runs of this program wait for this one; a run
        // that loaded the old file then finds it replaced and refuses.
        reach(replace_stage::content_written, target_);
        write_failure reason = old_->lock();
        if (reason == write_failure::none) reason = old_->check_again(file_->folder(), name_in_folder_, *input_->loaded);
        if (reason != write_failure::none) return reason;
        reach(replace_stage::checked, target_);
    }
    const bool linked = !linked_name_.empty();
    const std::string& name = name_in_folder_.empty() ? target_ : name_in_folder_;
    switch (file_->commit(name, linked ? &old_->status() : nullptr)) {
    case pending_file::outcome::done: break;
    case pending_file::outcome::failed: return write_failure::cannot_write;
    case pending_file::outcome::other_file_there: return write_failure::changed_since_search;
    }
    swapped_ = true;
    // Now only the journal's, the old file is made private like a copy.
    if (linked) ::fchmod(old_->fd(), 0600);
    if (written && ::fstat(file_->fd(), written) != 0) *written = {};
    if (input_ && old_->changed_after_check()) return write_failure::changed_while_replacing;
    return write_failure::none;
}

void for_each_on_threads(size_t count, size_t threads, const std::function<void(size_t)>& body) {
    std::atomic<size_t> next{0};
    auto drain = [&] {
        for (size_t k; (k = next.fetch_add(1)) < count;) {
            try {
                body(k);
            } catch (...) {
                // One item must not take the host down; it is left undone.
            }
        }
    };
    std::vector<std::thread> helpers;
    for (size_t helper = 1; helper < std::min(threads, count); ++helper) {
        try {
            helpers.emplace_back(drain);
        } catch (const std::system_error&) {
            break;  // the threads started so far, or the calling one alone, do the rest
        }
    }
    drain();
    for (std::thread& helper : helpers) helper.join();
}

bool make_durable(const std::vector<const file_replacement*>& batch, const std::vector<int>& with) {
    std::vector<int> fds = with;
    for (const file_replacement* replacement : batch) fds.push_back(replacement->fd());
    if (const std::optional<bool> flushed = fsync_through_ring(fds)) return *flushed;
    // Flushes wait for the disk, not for a core: many may wait at once.
    constexpr size_t flushers = 16;
    std::atomic<bool> failed{false};
    for_each_on_threads(fds.size(), flushers, [&](size_t k) {
        if (::fsync(fds[k]) != 0) failed = true;
    });
    return !failed;
}
