#include "Undo_journal.h"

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

#include "replace/replaced_input.h"
#include "replace/file_replacement.h"
#include "base/sha256.h"
#include "input/mapped_buffer.h"
#include "undo/undo_folder.h"
#include "Undo_manifest.h"
#include "undo/manifest_text.h"
#include "undo/undo_reading.h"
#include "undo/size_record.h"
#include "undo/journal_files.h"
#include "undo/journal_state.h"

namespace {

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

// Whether `name` is one a journal gives its files: the manifest, the size record, and the
// old bytes "old-N" (with "old-N.part" while a private copy is made).
bool is_journal_file_name(std::string_view name) {
    if (name == manifest_name || name == size_record_name) return true;
    if (!name.starts_with("old-")) return false;
    name.remove_prefix(4);
    if (name.ends_with(".part")) name.remove_suffix(5);
    return !name.empty() && name.find_first_not_of("0123456789") == std::string_view::npos;
}

// Removes the files of the journal open at `fd` that a journal has; nothing else.
void remove_journal_files(int fd) {
    for (const std::string& name : entry_names(fd, is_journal_file_name)) ::unlinkat(fd, name.c_str(), 0);
}

// The bytes the regular files in the journal open at `fd` take; `shared` tells whether
// one of them has another name as well.
int64_t folder_bytes(int fd, bool& shared) {
    int64_t total = 0;
    shared = false;
    for (const std::string& name : entry_names(fd, [](std::string_view) { return true; })) {
        struct stat status {};
        if (::fstatat(fd, name.c_str(), &status, AT_SYMLINK_NOFOLLOW) == 0 && S_ISREG(status.st_mode)) {
            total += status.st_size;
            shared = shared || status.st_nlink > 1;
        }
    }
    return total;
}

// A copy of the old bytes of `old`, as the search loaded them into `loaded`, made under
// `name` in the folder open at `folder`: open, to be flushed with the round; -1 on failure.
// A mapped file's bytes are copied by the file system (sharing blocks where it can), a
// loaded one's from memory.
int copy_old_bytes(int folder, const std::string& name, const held_input& old, const f_buffer& loaded) {
    const int copy = ::openat(folder, name.c_str(), O_CREAT | O_EXCL | O_WRONLY | O_NOFOLLOW | O_CLOEXEC, 0600);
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
    const owned_fd from = open_journal_file(folder, name.c_str(), O_RDONLY);
    ::unlinkat(folder, part.c_str(), 0);  // left by a copy cut short
    const int to = ::openat(folder, part.c_str(), O_CREAT | O_EXCL | O_WRONLY | O_CLOEXEC, 0600);
    struct stat status {};
    bool copied = from.valid() && to >= 0 && ::fstat(from.get(), &status) == 0 &&
                  copy_file_bytes(from.get(), to, status.st_size) && ::fsync(to) == 0;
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

bool unshare_kept_files(int journal_fd) {
    const std::vector<std::string> shared = entry_names(journal_fd, [journal_fd](std::string_view name) {
        struct stat status {};
        return name.starts_with("old-") && is_journal_file_name(name) &&
               ::fstatat(journal_fd, std::string(name).c_str(), &status, AT_SYMLINK_NOFOLLOW) == 0 &&
               S_ISREG(status.st_mode) && status.st_nlink > 1;
    });
    bool whole = true;
    for (const std::string& name : shared) whole = make_private_copy(journal_fd, name) && whole;
    // The copies' names are durable before anything may change the other names.
    if (!shared.empty()) whole = flush_folder_fd(journal_fd) && whole;
    return whole;
}

int lock_journal(int journal_fd, bool& busy) {
    busy = false;
    owned_fd manifest = open_journal_file(journal_fd, manifest_name, O_WRONLY | O_APPEND);
    if (!manifest.valid()) return -1;
    if (::flock(manifest.get(), LOCK_EX | LOCK_NB) != 0) {
        busy = errno == EWOULDBLOCK;
        return -1;
    }
    return manifest.release();
}

bool journal_removed_part_way(int journal_fd) {
    struct stat status {};
    return ::fstatat(journal_fd, manifest_name, &status, AT_SYMLINK_NOFOLLOW) != 0 && errno == ENOENT;
}

namespace {

// Journals pruned are first renamed to a hidden name, which takes them out of every listing
// at once; their files are removed after (removing thousands of files can take seconds).
constexpr std::string_view set_aside_prefix = ".gone-";

// Removes the journal `name` of the undo folder open at `root_fd`, open at `journal_fd`,
// its manifest first: a removal cut short then leaves a folder that undo never takes for a
// journal, and that pruning finishes. Where copies follow, the manifest's removal is made
// durable before the first of them goes. Only the files a journal has are removed: a
// folder holding anything else stays.
void remove_journal(int root_fd, const std::string& name, int journal_fd, bool holds_copies) {
    if (::unlinkat(journal_fd, manifest_name, 0) != 0 && errno != ENOENT) return;
    if (holds_copies && !flush_folder_fd(journal_fd)) return;
    remove_journal_files(journal_fd);
    ::unlinkat(root_fd, name.c_str(), AT_REMOVEDIR);
}

// Renames the journal `id` out of the way, or where that fails removes it in place.
void set_aside(int root_fd, const std::string& id, int journal_fd) {
    const std::string aside = std::string(set_aside_prefix) + std::to_string(::getpid()) + "-" + id;
    if (::renameat(root_fd, id.c_str(), root_fd, aside.c_str()) != 0) remove_journal(root_fd, id, journal_fd, true);
}

// Renames the journals pruning removes out of the way, and the folders of journals whose
// removal was cut short, whatever the limits. An entry that is no folder of the user's own
// (a link named like a job, say) is never touched.
void set_aside_journals(int root_fd, size_t keep_jobs, int64_t keep_bytes) {
    const std::vector<std::string> ids = job_ids_in(root_fd);
    size_t jobs = 0;
    int64_t bytes = 0;
    bool full = false;  // once one journal does not fit, every older one goes
    for (auto id = ids.rbegin(); id != ids.rend(); ++id) {
        std::string problem;
        const owned_fd journal = open_journal_folder(root_fd, *id, problem);
        if (!journal.valid()) continue;
        if (journal_removed_part_way(journal.get())) {
            set_aside(root_fd, *id, journal.get());
            continue;
        }
        const std::optional<int64_t> recorded = recorded_journal_bytes(journal.get());
        bool shared = false;  // a killed job's journal may keep an input by name
        const int64_t size = recorded ? *recorded : folder_bytes(journal.get(), shared);
        full = full || jobs >= keep_jobs || bytes + size > keep_bytes;
        bool busy = false;
        const owned_fd lock(full || shared ? lock_journal(journal.get(), busy) : -1);
        if (!full || busy) {
            if (lock.valid()) unshare_kept_files(journal.get());
            ++jobs;
            bytes += size;
            continue;
        }
        set_aside(root_fd, *id, journal.get());
    }
}

// A journal is made under this hidden name, followed by its run's process id, and renamed
// once its manifest is locked.
constexpr std::string_view making_prefix = ".new-";

// Whether the hidden folder `name` a journal was being made in was left by a run killed
// before it could rename it: that process is gone and nothing holds the manifest. A
// process this one may not signal counts as alive.
bool left_while_made(int root_fd, std::string_view name) {
    const long pid = std::strtol(std::string(name.substr(making_prefix.size())).c_str(), nullptr, 10);
    if (pid <= 0 || ::kill(static_cast<pid_t>(pid), 0) == 0 || errno != ESRCH) return false;
    std::string problem;
    const owned_fd journal = open_journal_folder(root_fd, name, problem);
    bool busy = false;
    const owned_fd lock(journal.valid() ? lock_journal(journal.get(), busy) : -1);
    return journal.valid() && !busy;
}

// Removes every journal set aside in the undo folder open at `root_fd`, by this run or by
// one that was killed before it could, and the journals killed runs left half made; only
// the user's own folders, and in them only the files a journal has.
void remove_set_aside(int root_fd) {
    const std::vector<std::string> names = entry_names(root_fd, [root_fd](std::string_view name) {
        return name.starts_with(set_aside_prefix) || (name.starts_with(making_prefix) && left_while_made(root_fd, name));
    });
    // The renames that set them aside are made durable before any of their files goes, so
    // that no crash can bring back a journal under its own name with copies missing.
    if (names.empty() || !flush_folder_fd(root_fd)) return;
    for (const std::string& name : names) {
        std::string problem;
        const owned_fd journal = open_journal_folder(root_fd, name, problem);
        if (!journal.valid()) continue;
        // An undo that opened the journal just before it was set aside may hold it now:
        // it stays until a later run finds it free.
        bool busy = false;
        const owned_fd lock(lock_journal(journal.get(), busy));
        if (busy) continue;
        remove_journal_files(journal.get());
        ::unlinkat(root_fd, name.c_str(), AT_REMOVEDIR);
    }
}

}  // namespace

void prune_undo_journals(const std::string& root, size_t keep_jobs, int64_t keep_bytes) {
    std::string problem;
    const owned_fd folder = open_undo_folder(root, false, problem);
    if (!folder.valid()) return;
    set_aside_journals(folder.get(), keep_jobs, keep_bytes);
    remove_set_aside(folder.get());
}

std::shared_ptr<undo_journal> undo_journal::start(const std::string& root, const std::string& command,
                                                  std::string& error) {
    std::string problem;
    owned_fd root_fd = open_undo_folder(root, true, problem);
    if (!root_fd.valid()) {
        error = root.empty() ? "cannot make the folder for undo journals" : problem;
        return nullptr;
    }
    std::shared_ptr<undo_journal> journal(new undo_journal);
    state& own = *journal->state_;
    const int folder = own.root_fd = root_fd.release();
    // The new journal counts among those kept. The files of the journals pruned are removed
    // while the job runs: the wait for the disk overlaps the job's work.
    set_aside_journals(folder, undo_keep_jobs - 1, undo_keep_bytes);
    try {
        own.sweeper = std::thread([folder] { remove_set_aside(folder); });
    } catch (const std::system_error&) {
        remove_set_aside(folder);
    }

    // Made under a hidden name and renamed once its manifest is locked, so that nothing
    // ever sees a journal of a running job that it could take for an abandoned one.
    const std::string making = std::string(making_prefix) + std::to_string(::getpid()) + "-" + new_job_id();
    owned_fd made;
    if (::mkdirat(folder, making.c_str(), 0700) != 0 ||
        !(made = open_journal_folder(folder, making, problem)).valid()) {
        error = "cannot make a folder in " + root;
        return nullptr;
    }
    own.manifest_fd = ::openat(made.get(), manifest_name,
                                     O_CREAT | O_EXCL | O_WRONLY | O_APPEND | O_NOFOLLOW | O_CLOEXEC, 0600);
    // A command too long for a manifest line is kept cut short: it is only ever shown.
    const std::string head = std::string(manifest_header) + "\ndate " + utc_timestamp() + "\ncommand " +
                             manifest_escaped(command, manifest_line_limit / 4) + "\n";
    if (own.manifest_fd < 0 || ::flock(own.manifest_fd, LOCK_EX) != 0 || !own.append(head)) {
        error = "cannot write in " + root + "/" + making;
        remove_journal(folder, making, made.get(), false);
        return nullptr;
    }
    for (int attempt = 0;; ++attempt) {
        own.id = new_job_id();
        if (::renameat(folder, making.c_str(), folder, own.id.c_str()) == 0) break;
        if ((errno != EEXIST && errno != ENOTEMPTY) || attempt == 100) {
            error = "cannot make a folder in " + root;
            own.id.clear();
            remove_journal(folder, making, made.get(), false);
            return nullptr;
        }
    }
    own.folder = root + "/" + own.id;
    own.folder_fd = made.release();
    // The journal's name in the root is durable before any file of the job is replaced.
    struct stat status {};
    if (::fstat(own.folder_fd, &status) != 0 || !flush_folder_fd(folder)) {
        error = "cannot open " + own.folder;
        return nullptr;
    }
    own.device = status.st_dev;
    return journal;
}

undo_journal::undo_journal() : state_(std::make_unique<state>()) {}

undo_journal::state& journal_side(undo_journal& journal) { return *journal.state_; }

const std::string& undo_journal::id() const { return state_->id; }
const std::string& undo_journal::folder() const { return state_->folder; }
int64_t undo_journal::kept() const { return state_->kept.load(); }

undo_journal::~undo_journal() {
    state& s = *state_;
    if (s.sweeper.joinable()) s.sweeper.join();
    for (const int copy : s.unflushed_copies) ::close(copy);
    if (s.manifest_fd >= 0) s.write_held_back();
    struct stat manifest {};
    if (s.kept == 0 && !s.id.empty()) {
        remove_journal(s.root_fd, s.id, s.folder_fd, false);
    } else if (s.folder_fd >= 0) {
        if (::fstat(s.manifest_fd, &manifest) == 0) write_size_record(s.folder_fd, manifest, s.kept_bytes.load());
        // Pruning at the start could not know what this job would keep: the older journals
        // that no longer fit beside it go now (this one is held, so it stays).
        set_aside_journals(s.root_fd, undo_keep_jobs, undo_keep_bytes);
        remove_set_aside(s.root_fd);
    }
    if (s.folder_fd >= 0) ::close(s.folder_fd);
    if (s.manifest_fd >= 0) ::close(s.manifest_fd);  // also lets go of the lock
    if (s.root_fd >= 0) ::close(s.root_fd);
}

bool undo_journal::state::append(const std::string& line) {
    const std::lock_guard<std::mutex> lock(manifest_guard);
    return write_all(manifest_fd, line.data(), line.size());
}

namespace {

// The digest of the bytes the search loaded, taken a piece at a time: a mapped file's
// pages go back to the system behind the digest, so a huge file never stays resident.
std::string loaded_digest(const f_buffer& loaded) {
    constexpr int64_t piece = file_mapping::release_step;
    sha256_stream digest;
    for (int64_t at = 0; at < loaded.length; at += piece) {
        const int64_t count = std::min(piece, loaded.length - at);
        digest.add(loaded.data + at, static_cast<size_t>(count));
        file_mapping::release_behind(loaded.data + at + count - 1);
    }
    return digest.finish().hash;
}

}  // namespace

// The old bytes are those the search loaded and the new file was made from: the overwrite
// goes ahead only while the file is still as the search found it. An old file kept by name
// is flushed with the round (a file written just before may not be on the disk yet), and
// its journal name with the folder, before the swap makes it the journal's alone.
write_failure undo_journal::state::keep(file_replacement& staged, int64_t& entry) {
    const held_input* old = staged.old_file();
    const f_buffer* loaded = staged.loaded();
    if (!old || !loaded || !loaded->data || staged.fd() < 0) return write_failure::cannot_keep_backup;
    std::optional<file_digest> new_digest = staged.digest();
    if (!new_digest) new_digest = digest_of_new_file(staged);
    if (!new_digest) return write_failure::cannot_keep_backup;
    entry = ++next_entry;
    const std::string name = "old-" + std::to_string(entry);
    const auto old_size = static_cast<size_t>(loaded->length);
    // Written with the batch's other lines, before any of its files is replaced.
    const std::string line =
        "file " + std::to_string(entry) + " " + std::to_string(old_size) + " " +
        std::to_string(mtime_ns(old->status())) + " " + loaded_digest(*loaded) + " " +
        std::to_string(new_digest->size) + " " + std::to_string(mtime_ns(staged.written_status())) + " " +
        new_digest->hash + " " + manifest_escaped(staged.target()) + "\n";
    if (line.size() > manifest_line_limit) return write_failure::cannot_keep_backup;

    // A file with other names keeps them all: only a copy can hold its old bytes. One of
    // another user's would keep its owner in the journal, which holds only the user's own.
    const bool by_name = old->status().st_dev == device && old->status().st_nlink == 1 &&
                         old->status().st_uid == ::geteuid() && staged.link_old_file(folder_fd, name) == 0;
    const int copy = by_name ? -1 : copy_old_bytes(folder_fd, name, *old, *loaded);
    if (!by_name && copy < 0) return write_failure::cannot_keep_backup;
    {
        // Flushed with the round, which reports any failed write of them. A copy is closed
        // then; the old file stays open with its replacement.
        const std::lock_guard<std::mutex> lock(manifest_guard);
        if (by_name) {
            // Its pages still to be written (a file written just before) start on their way
            // to the disk now, while the round's other files are staged.
            ::sync_file_range(old->fd(), 0, 0, SYNC_FILE_RANGE_WRITE);
            unflushed_old_files.push_back(old->fd());
        } else {
            unflushed_copies.push_back(copy);
        }
    }
    hold_back(line);
    ++kept;
    kept_bytes += loaded->length;
    return write_failure::none;
}

bool undo_journal::state::make_durable(const std::vector<const file_replacement*>& batch) {
    if (!write_held_back()) return false;
    std::vector<int> fds;
    size_t copies = 0;
    {
        const std::lock_guard<std::mutex> lock(manifest_guard);
        fds.swap(unflushed_copies);
        copies = fds.size();
        fds.insert(fds.end(), unflushed_old_files.begin(), unflushed_old_files.end());
        unflushed_old_files.clear();
    }
    // The names of the copies and of the old files kept by name are in the folder.
    fds.push_back(manifest_fd);
    fds.push_back(folder_fd);
    const bool durable = ::make_durable(batch, fds);
    for (size_t k = 0; k < copies; ++k) ::close(fds[k]);
    return durable;
}

void undo_journal::state::mark(int64_t entry, bool replaced) {
    hold_back((replaced ? "replaced " : "not-replaced ") + std::to_string(entry) + "\n");
}

void undo_journal::state::hold_back(const std::string& line) {
    const std::lock_guard<std::mutex> lock(manifest_guard);
    held_back += line;
}

bool undo_journal::state::write_held_back() {
    const std::lock_guard<std::mutex> lock(manifest_guard);
    const bool written = write_all(manifest_fd, held_back.data(), held_back.size());
    held_back.clear();
    return written;
}
