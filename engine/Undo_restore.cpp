/*
 * Puts back the old bytes of one job's files from its journal. restore_job takes the journal's
 * manifest lock, reads the record, and passes each file that was replaced but not yet restored to
 * restore_file, adding "undone" and "restored" lines to the manifest. restore_file overwrites a
 * file only while it still holds exactly the bytes the job wrote, and it takes the old bytes from
 * the journal's old-N file after checking their hash.
 */
#include "Undo_restore.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <optional>

#include "File_dispose_parts.h"
#include "Sha256.h"
#include "Undo_journal.h"

namespace {

const std::string changed_since_finish = "changed since finish";

// A descriptor closed when it goes out of scope.
struct open_file {
    int fd;
    explicit open_file(int descriptor) : fd(descriptor) {}
    ~open_file() {
        if (fd >= 0) ::close(fd);
    }
    // Copying is deleted so that a descriptor is never closed twice.
    open_file(const open_file&) = delete;
    open_file& operator=(const open_file&) = delete;
};

bool holds(const std::optional<file_digest>& digest, int64_t size, const std::string& hash) {
    return digest && digest->size == size && digest->hash == hash;
}

// Restores one file; nullopt when there is nothing to tell (the job never replaced it).
std::optional<restore_outcome> restore_file(const std::string& folder, const undo_file_entry& entry,
                                            const write_allowances& allowed) {
    restore_outcome outcome;
    outcome.path = entry.path;
    // O_NOFOLLOW makes a symlink now at the path fail to open, and O_NONBLOCK keeps a FIFO there
    // from blocking the open. Either case ends as "changed since finish".
    const open_file current(::open(entry.path.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC));
    struct stat status {};
    if (current.fd < 0 || ::fstat(current.fd, &status) != 0 || !S_ISREG(status.st_mode)) {
        outcome.reason = changed_since_finish;
        return outcome;
    }
    const auto now = digest_of_file(current.fd);
    if (holds(now, entry.old_size, entry.old_hash)) {
        // Its old bytes already: put back by hand, or never replaced (a job killed
        // between keeping the copy and the rename).
        if (entry.outcome != undo_file_entry::state::replaced) return std::nullopt;
        outcome.restored = true;
        return outcome;
    }
    // The file holds neither the old bytes nor the job's new bytes, so it is left alone.
    if (!holds(now, entry.new_size, entry.new_hash)) {
        outcome.reason = changed_since_finish;
        return outcome;
    }

    const std::string copy_path = folder + "/old-" + std::to_string(entry.number);
    const open_file copy(::open(copy_path.c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC));
    // A missing copy, or one whose bytes no longer match the recorded old hash, is never written
    // over the file.
    if (copy.fd < 0 || !holds(digest_of_file(copy.fd), entry.old_size, entry.old_hash)) {
        outcome.reason = "backup damaged";
        return outcome;
    }
    // The file as it was read just now: the replacement refuses it if it changes before
    // the rename.
    f_buffer seen;
    remember_disk_state(seen, status);
    const replaced_input input{&seen, allowed};
    struct stat written {};
    const std::string reason = replace_file(
        entry.path, &input, [&](int fd) { return copy_file_bytes(copy.fd, fd, entry.old_size); }, &written);
    outcome.restored = reason.empty();
    // Only the replacement's "changed since search" is reworded for undo; any other reason passes
    // through as it is.
    outcome.reason = reason == "changed since search" ? changed_since_finish : reason;
    return outcome;
}

bool append_line(int fd, const std::string& line) { return ::write(fd, line.data(), line.size()) == ssize_t(line.size()); }

}  // namespace

std::string last_undo_job(const std::string& root) {
    const auto ids = undo_job_ids(root);
    return ids.empty() ? std::string() : ids.back();
}

restore_report restore_job(const std::string& root, const std::string& id, const write_allowances& allowed,
                           const std::function<void(const restore_outcome&)>& each) {
    restore_report report;
    const auto ids = undo_job_ids(root);
    // The id must be one of the listed job ids. Those are only digits and dashes, so a given id
    // cannot name a folder outside root.
    if (id.empty() || std::find(ids.begin(), ids.end(), id) == ids.end()) {
        report.error = "no such job";
        return report;
    }
    const std::string folder = root + "/" + id;
    bool busy = false;
    // The lock fails as busy while the job's own journal, or another undo, holds the manifest
    // lock.
    const open_file manifest(lock_journal(folder, busy));
    if (manifest.fd < 0) {
        report.error = busy ? "journal in use" : "cannot read journal";
        return report;
    }
    auto record = read_undo_record(folder);
    if (!record) {
        report.error = "cannot read journal";
        return report;
    }
    report.job = *record;

    std::vector<const undo_file_entry*> left;
    for (const auto& entry : record->files)
        if (entry.outcome != undo_file_entry::state::not_replaced && !entry.restored) left.push_back(&entry);
    // A journal already undone can be undone again while some files are still left, so earlier
    // failures can be retried.
    if (!record->undone_date.empty() && left.empty()) {
        report.error = "already undone";
        return report;
    }
    // Written before any file is touched.
    append_line(manifest.fd, "undone " + utc_timestamp() + "\n");
    for (const undo_file_entry* entry : left) {
        const auto outcome = restore_file(folder, *entry, allowed);
        // A file that failed gets no "restored" line, so a later undo tries it again.
        const bool settled = !outcome || outcome->restored;
        if (settled) append_line(manifest.fd, "restored " + std::to_string(entry->number) + "\n");
        if (!outcome) continue;
        if (each) each(*outcome);
        report.files.push_back(*outcome);
    }
    ::fsync(manifest.fd);
    return report;
}
