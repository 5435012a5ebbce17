#include "Undo_journal.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <ctime>
#include <memory>
#include <optional>
#include <string_view>
#include <system_error>
#include <thread>
#include <vector>

#include "File_dispose_input.h"
#include "File_dispose_parts.h"
#include "Sha256.h"
#include "Undo_manifest.h"
#include "Undo_size_record.h"

namespace {

constexpr const char* cannot_keep = "cannot keep backup";

// A fresh job id from the clock: "YYYYMMDD-HHMMSS-UUUUUU" in UTC.
std::string new_job_id() {
    timespec now {};
    ::clock_gettime(CLOCK_REALTIME, &now);
    std::tm parts {};
    ::gmtime_r(&now.tv_sec, &parts);
    char text[40];
    const size_t length = std::strftime(text, sizeof text, "%Y%m%d-%H%M%S", &parts);
    std::snprintf(text + length, sizeof text - length, "-%06ld", now.tv_nsec / 1000);
    return text;
}

bool write_all(int fd, const char* bytes, size_t count) {
    while (count > 0) {
        const ssize_t done = ::write(fd, bytes, count);
        if (done < 0 && errno == EINTR) continue;
        if (done <= 0) return false;
        bytes += done;
        count -= static_cast<size_t>(done);
    }
    return true;
}

bool copy_by_reading(int from, int to, loff_t in, loff_t out, int64_t size) {
    constexpr size_t block = 1 << 20;
    const auto buffer = std::make_unique_for_overwrite<char[]>(block);
    while (in < size) {
        const ssize_t got = ::pread(from, buffer.get(), std::min<int64_t>(block, size - in), in);
        if (got < 0 && errno == EINTR) continue;
        if (got <= 0) return false;
        for (ssize_t written = 0; written < got;) {
            const ssize_t done = ::pwrite(to, buffer.get() + written, static_cast<size_t>(got - written), out);
            if (done < 0 && errno == EINTR) continue;
            if (done <= 0) return false;
            written += done;
            out += done;
        }
        in += got;
    }
    return true;
}

// Everything in `folder` (a journal holds only files) and the folder itself.
void remove_folder(const std::string& folder) {
    if (DIR* listing = ::opendir(folder.c_str())) {
        const int fd = ::dirfd(listing);
        while (const dirent* item = ::readdir(listing)) {
            const std::string_view name = item->d_name;
            if (name != "." && name != "..") ::unlinkat(fd, item->d_name, 0);
        }
        ::closedir(listing);
    }
    ::rmdir(folder.c_str());
}

// The bytes the regular files in `folder` take; `shared` tells whether one of them has
// another name as well.
int64_t folder_bytes(const std::string& folder, bool& shared) {
    int64_t total = 0;
    shared = false;
    if (DIR* listing = ::opendir(folder.c_str())) {
        const int fd = ::dirfd(listing);
        while (const dirent* item = ::readdir(listing)) {
            struct stat status {};
            if (::fstatat(fd, item->d_name, &status, AT_SYMLINK_NOFOLLOW) == 0 && S_ISREG(status.st_mode)) {
                total += status.st_size;
                shared = shared || status.st_nlink > 1;
            }
        }
        ::closedir(listing);
    }
    return total;
}

// A copy of the old bytes of `old`, as the search loaded them into `loaded`, made under
// `name` in the folder open at `folder`: open, to be flushed with the round; -1 on failure.
// A mapped file's bytes are copied by the file system (sharing blocks where it can), a
// loaded one's from memory.
int copy_old_bytes(int folder, const std::string& name, const held_input& old, const f_buffer& loaded) {
    const int copy = ::openat(folder, name.c_str(), O_CREAT | O_EXCL | O_WRONLY | O_CLOEXEC, 0600);
    if (copy < 0) return -1;
    const bool kept = loaded.mapping ? copy_file_bytes(old.fd(), copy, loaded.length)
                                     : write_all(copy, loaded.data, static_cast<size_t>(loaded.length));
    if (kept) return copy;
    ::close(copy);
    ::unlinkat(folder, name.c_str(), 0);
    return -1;
}

// Gives the journal's file `name` (in the folder open at `folder`) a private copy of its
// bytes under the same name: the copy is made durable beside it and renamed over it.
bool make_private_copy(int folder, const std::string& name) {
    const std::string part = name + ".part";
    const int from = ::openat(folder, name.c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC);
    const int to = ::openat(folder, part.c_str(), O_CREAT | O_TRUNC | O_WRONLY | O_NOFOLLOW | O_CLOEXEC, 0600);
    struct stat status {};
    bool copied = from >= 0 && to >= 0 && ::fstat(from, &status) == 0 &&
                  copy_file_bytes(from, to, status.st_size) && ::fsync(to) == 0;
    if (from >= 0) ::close(from);
    if (to >= 0) copied = ::close(to) == 0 && copied;
    if (copied && ::renameat(folder, part.c_str(), folder, name.c_str()) == 0) return true;
    ::unlinkat(folder, part.c_str(), 0);
    return false;
}

// The new file of `staged`, read back through a descriptor of its own (the writer's is
// write-only).
std::optional<file_digest> digest_of_new_file(const file_replacement& staged) {
    const std::string self = "/proc/self/fd/" + std::to_string(staged.fd());
    const int fd = ::open(self.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) return std::nullopt;
    auto digest = digest_of_file(fd);
    ::close(fd);
    return digest;
}

// Makes the names in `folder` durable.
bool flush_folder(const std::string& folder) {
    const int fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) return false;
    const bool flushed = ::fsync(fd) == 0;
    ::close(fd);
    return flushed;
}

}  // namespace

bool make_private_folders(const std::string& path) {
    for (size_t slash = path.find('/', 1);; slash = path.find('/', slash + 1)) {
        const std::string level = path.substr(0, slash);
        if (::mkdir(level.c_str(), 0700) == 0) {
            // A new level's name is made durable in the level above it.
            const size_t above = level.rfind('/');
            if (!flush_folder(above == 0 ? "/" : level.substr(0, above))) return false;
        } else if (errno != EEXIST) {
            return false;
        }
        if (slash == std::string::npos) break;
    }
    struct stat status {};
    return ::stat(path.c_str(), &status) == 0 && S_ISDIR(status.st_mode);
}

bool copy_file_bytes(int from, int to, int64_t size) {
    loff_t in = 0, out = 0;
    while (in < size) {
        const ssize_t done = ::copy_file_range(from, &in, to, &out, static_cast<size_t>(size - in), 0);
        if (done > 0) continue;
        if (done == 0) return false;  // the file ended early
        if (errno == EINTR) continue;
        // Not offered between these files (other file systems, older kernels): the bytes
        // go through this process instead.
        if (errno == EXDEV || errno == EINVAL || errno == ENOSYS || errno == EOPNOTSUPP || errno == EBADF)
            return copy_by_reading(from, to, in, out, size);
        return false;
    }
    return true;
}

bool unshare_kept_files(const std::string& folder) {
    DIR* listing = ::opendir(folder.c_str());
    if (!listing) return false;
    const int fd = ::dirfd(listing);
    std::vector<std::string> shared;
    while (const dirent* item = ::readdir(listing)) {
        struct stat status {};
        if (std::string_view(item->d_name).starts_with("old-") &&
            ::fstatat(fd, item->d_name, &status, AT_SYMLINK_NOFOLLOW) == 0 && S_ISREG(status.st_mode) &&
            status.st_nlink > 1)
            shared.emplace_back(item->d_name);
    }
    bool whole = true;
    for (const std::string& name : shared) whole = make_private_copy(fd, name) && whole;
    // The copies' names are durable before anything may change the other names.
    if (!shared.empty()) whole = ::fsync(fd) == 0 && whole;
    ::closedir(listing);
    return whole;
}

int lock_journal(const std::string& folder, bool& busy) {
    busy = false;
    const std::string manifest = folder + "/" + manifest_name;
    const int fd = ::open(manifest.c_str(), O_WRONLY | O_APPEND | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0) return -1;
    if (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
        busy = errno == EWOULDBLOCK;
        ::close(fd);
        return -1;
    }
    return fd;
}

bool journal_removed_part_way(const std::string& folder) {
    struct stat status {};
    return ::lstat((folder + "/" + manifest_name).c_str(), &status) != 0 && errno == ENOENT;
}

namespace {

// Journals pruned are first renamed to a hidden name, which takes them out of every listing
// at once; their files are removed after (removing thousands of files can take seconds).
constexpr std::string_view set_aside_prefix = ".gone-";

// Removes the journal in `folder`, its manifest first: a removal cut short then leaves a
// folder that undo never takes for a journal, and that pruning finishes. Where copies
// follow, the manifest's removal is made durable before the first of them goes.
void remove_journal(const std::string& folder, bool holds_copies) {
    const std::string manifest = folder + "/" + manifest_name;
    if (::unlink(manifest.c_str()) != 0 && errno != ENOENT) return;
    if (holds_copies && !flush_folder(folder)) return;
    remove_folder(folder);
}

// Renames the journal `id` out of the way, or where that fails removes it in place.
void set_aside(const std::string& root, const std::string& id) {
    const std::string folder = root + "/" + id;
    const std::string aside = root + "/" + std::string(set_aside_prefix) + std::to_string(::getpid()) + "-" + id;
    if (::rename(folder.c_str(), aside.c_str()) != 0) remove_journal(folder, true);
}

// Renames the journals pruning removes out of the way, and the folders of journals whose
// removal was cut short, whatever the limits.
void set_aside_journals(const std::string& root, size_t keep_jobs, int64_t keep_bytes) {
    const std::vector<std::string> ids = undo_job_ids(root);
    size_t jobs = 0;
    int64_t bytes = 0;
    bool full = false;  // once one journal does not fit, every older one goes
    for (auto id = ids.rbegin(); id != ids.rend(); ++id) {
        const std::string folder = root + "/" + *id;
        if (journal_removed_part_way(folder)) {
            set_aside(root, *id);
            continue;
        }
        const std::optional<int64_t> recorded = recorded_journal_bytes(folder);
        bool shared = false;  // a killed job's journal may keep an input by name
        const int64_t size = recorded ? *recorded : folder_bytes(folder, shared);
        full = full || jobs >= keep_jobs || bytes + size > keep_bytes;
        bool busy = false;
        const int lock = full || shared ? lock_journal(folder, busy) : -1;
        if (!full || busy) {
            if (lock >= 0) {
                unshare_kept_files(folder);
                ::close(lock);
            }
            ++jobs;
            bytes += size;
            continue;
        }
        set_aside(root, *id);
        if (lock >= 0) ::close(lock);
    }
}

// A journal is made under this hidden name, followed by its run's process id, and renamed
// once its manifest is locked.
constexpr std::string_view making_prefix = ".new-";

// Whether the hidden folder a journal was being made in was left by a run killed before it
// could rename it: that process is gone and nothing holds the manifest. A process this one
// may not signal counts as alive.
bool left_while_made(const std::string& root, std::string_view name) {
    const long pid = std::strtol(std::string(name.substr(making_prefix.size())).c_str(), nullptr, 10);
    if (pid <= 0 || ::kill(static_cast<pid_t>(pid), 0) == 0 || errno != ESRCH) return false;
    bool busy = false;
    const int lock = lock_journal(root + "/" + std::string(name), busy);
    if (lock >= 0) ::close(lock);
    return !busy;
}

// Removes every journal set aside below `root`, by this run or by one that was killed
// before it could, and the journals killed runs left half made.
void remove_set_aside(const std::string& root) {
    DIR* listing = ::opendir(root.c_str());
    if (!listing) return;
    std::vector<std::string> folders;
    while (const dirent* item = ::readdir(listing)) {
        const std::string_view name = item->d_name;
        if (name.starts_with(set_aside_prefix) || (name.starts_with(making_prefix) && left_while_made(root, name)))
            folders.push_back(root + "/" + item->d_name);
    }
    ::closedir(listing);
    // The renames that set them aside are made durable before any of their files goes, so
    // that no crash can bring back a journal under its own name with copies missing.
    if (folders.empty() || !flush_folder(root)) return;
    for (const std::string& folder : folders) remove_folder(folder);
}

}  // namespace

void prune_undo_journals(const std::string& root, size_t keep_jobs, int64_t keep_bytes) {
    set_aside_journals(root, keep_jobs, keep_bytes);
    remove_set_aside(root);
}

std::shared_ptr<undo_journal> undo_journal::start(const std::string& root, const std::string& command,
                                                  std::string& error) {
    if (root.empty() || !make_private_folders(root)) {
        error = "cannot make the folder " + (root.empty() ? std::string("for undo journals") : root);
        return nullptr;
    }
    std::shared_ptr<undo_journal> journal(new undo_journal);
    // The new journal counts among those kept. The files of the journals pruned are removed
    // while the job runs: the wait for the disk overlaps the job's work.
    set_aside_journals(root, undo_keep_jobs - 1, undo_keep_bytes);
    try {
        journal->sweeper_ = std::thread([root] { remove_set_aside(root); });
    } catch (const std::system_error&) {
        remove_set_aside(root);
    }

    // Made under a hidden name and renamed once its manifest is locked, so that nothing
    // ever sees a journal of a running job that it could take for an abandoned one.
    const std::string making = root + "/" + std::string(making_prefix) + std::to_string(::getpid()) + "-" + new_job_id();
    if (::mkdir(making.c_str(), 0700) != 0) {
        error = "cannot make a folder in " + root;
        return nullptr;
    }
    const std::string manifest = making + "/" + manifest_name;
    journal->manifest_fd_ = ::open(manifest.c_str(), O_CREAT | O_EXCL | O_WRONLY | O_APPEND | O_CLOEXEC, 0600);
    const std::string head = std::string(manifest_header) + "\ndate " + utc_timestamp() + "\ncommand " +
                             manifest_escaped(command) + "\n";
    if (journal->manifest_fd_ < 0 || ::flock(journal->manifest_fd_, LOCK_EX) != 0 || !journal->append(head)) {
        error = "cannot write in " + making;
        remove_folder(making);
        return nullptr;
    }
    for (int attempt = 0;; ++attempt) {
        journal->id_ = new_job_id();
        journal->folder_ = root + "/" + journal->id_;
        if (::rename(making.c_str(), journal->folder_.c_str()) == 0) break;
        if ((errno != EEXIST && errno != ENOTEMPTY) || attempt == 100) {
            error = "cannot make a folder in " + root;
            remove_folder(making);
            return nullptr;
        }
    }
    journal->folder_fd_ = ::open(journal->folder_.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    // The journal's name in the root is durable before any file of the job is replaced.
    struct stat folder {};
    if (journal->folder_fd_ < 0 || ::fstat(journal->folder_fd_, &folder) != 0 || !flush_folder(root)) {
        error = "cannot open " + journal->folder_;
        return nullptr;
    }
    journal->device_ = folder.st_dev;
    return journal;
}

undo_journal::~undo_journal() {
    if (sweeper_.joinable()) sweeper_.join();
    for (const int copy : unflushed_copies_) ::close(copy);
    if (manifest_fd_ >= 0) write_held_back();
    struct stat manifest {};
    if (kept_ == 0 && !folder_.empty())
        remove_journal(folder_, false);
    else if (folder_fd_ >= 0 && ::fstat(manifest_fd_, &manifest) == 0)
        write_size_record(folder_fd_, manifest, kept_bytes_.load());
    if (folder_fd_ >= 0) ::close(folder_fd_);
    if (manifest_fd_ >= 0) ::close(manifest_fd_);  // also lets go of the lock
}

bool undo_journal::append(const std::string& line) {
    const std::lock_guard<std::mutex> lock(manifest_guard_);
    return write_all(manifest_fd_, line.data(), line.size());
}

// The old bytes are those the search loaded and the new file was made from: the overwrite
// goes ahead only while the file is still as the search found it. An old file kept by name
// is flushed with the round (a file written just before may not be on the disk yet), and
// its journal name with the folder, before the swap makes it the journal's alone.
std::string undo_journal::keep(file_replacement& staged, int64_t& entry) {
    const held_input* old = staged.old_file();
    const f_buffer* loaded = staged.loaded();
    if (!old || !loaded || !loaded->data || staged.fd() < 0) return cannot_keep;
    std::optional<file_digest> new_digest = staged.digest();
    if (!new_digest) new_digest = digest_of_new_file(staged);
    if (!new_digest) return cannot_keep;
    entry = ++next_entry_;
    const std::string name = "old-" + std::to_string(entry);
    const auto old_size = static_cast<size_t>(loaded->length);
    const std::string old_hash = sha256_hex(std::string_view(loaded->data, old_size));

    // A file with other names keeps them all: only a copy can hold its old bytes.
    const bool by_name = old->status().st_dev == device_ && old->status().st_nlink == 1 &&
                         staged.link_old_file(folder_fd_, name) == 0;
    const int copy = by_name ? -1 : copy_old_bytes(folder_fd_, name, *old, *loaded);
    if (!by_name && copy < 0) return cannot_keep;
    {
        // Flushed with the round, which reports any failed write of them. A copy is closed
        // then; the old file stays open with its replacement.
        const std::lock_guard<std::mutex> lock(manifest_guard_);
        if (by_name) {
            // Its pages still to be written (a file written just before) start on their way
            // to the disk now, while the round's other files are staged.
            ::sync_file_range(old->fd(), 0, 0, SYNC_FILE_RANGE_WRITE);
            unflushed_old_files_.push_back(old->fd());
        } else {
            unflushed_copies_.push_back(copy);
        }
    }
    // Written with the batch's other lines, before any of its files is replaced.
    hold_back("file " + std::to_string(entry) + " " + std::to_string(old_size) + " " +
              std::to_string(mtime_ns(old->status())) + " " + old_hash + " " +
              std::to_string(new_digest->size) + " " + std::to_string(mtime_ns(staged.written_status())) +
              " " + new_digest->hash + " " + manifest_escaped(staged.target()) + "\n");
    ++kept_;
    kept_bytes_ += loaded->length;
    return "";
}

bool undo_journal::make_durable(const std::vector<const file_replacement*>& batch) {
    if (!write_held_back()) return false;
    std::vector<int> fds;
    size_t copies = 0;
    {
        const std::lock_guard<std::mutex> lock(manifest_guard_);
        fds.swap(unflushed_copies_);
        copies = fds.size();
        fds.insert(fds.end(), unflushed_old_files_.begin(), unflushed_old_files_.end());
        unflushed_old_files_.clear();
    }
    // The names of the copies and of the old files kept by name are in the folder.
    fds.push_back(manifest_fd_);
    fds.push_back(folder_fd_);
    const bool durable = ::make_durable(batch, fds);
    for (size_t k = 0; k < copies; ++k) ::close(fds[k]);
    return durable;
}

void undo_journal::mark(int64_t entry, bool replaced) {
    hold_back((replaced ? "replaced " : "not-replaced ") + std::to_string(entry) + "\n");
}

void undo_journal::hold_back(const std::string& line) {
    const std::lock_guard<std::mutex> lock(manifest_guard_);
    held_back_ += line;
}

bool undo_journal::write_held_back() {
    const std::lock_guard<std::mutex> lock(manifest_guard_);
    const bool written = write_all(manifest_fd_, held_back_.data(), held_back_.size());
    held_back_.clear();
    return written;
}
