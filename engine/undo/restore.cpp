#include "Undo_restore.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <memory>
#include <optional>

#include "base/paths.h"
#include "replace/file_replacement.h"
#include "replace/temporaries.h"
#include "base/sha256.h"
#include "undo/rename_undo.h"
#include "undo/undo_folder.h"
#include "undo/journal_files.h"
#include "undo/manifest_text.h"
#include "undo/undo_reading.h"

namespace {

restore_outcome restored(const std::string& path) { return {path, true, {}, restore_failure::none, write_failure::none}; }

restore_outcome not_restored(const std::string& path, restore_failure why) {
    return {path, false, std::string(failure_text(why, write_failure::none)), why, write_failure::none};
}

// A replacement that refused or failed: a file changed since the search that staged it
// has changed since the job finished.
restore_outcome not_replaced(const std::string& path, write_failure why) {
    if (why == write_failure::changed_since_search) return not_restored(path, restore_failure::changed_since_finish);
    return {path, false, std::string(failure_text(why)), restore_failure::cannot_replace, why};
}

// Restored files are made durable together, in batches of this many.
constexpr size_t batch_files = 128;

bool holds(const std::optional<file_digest>& digest, int64_t size, const std::string& hash) {
    return digest && digest->size == size && digest->hash == hash;
}

// One file on its way back: its old bytes staged beside it, waiting for the batch's flush.
struct staged_restore {
    const undo_file_entry* entry = nullptr;
    f_buffer seen;  // the file as it was checked: the rename is refused if it changes
    replaced_input input;
    file_replacement replacement;
};

// The restore of one journal: checks each file, stages its old bytes, and in batches makes
// them durable and renames them into place.
class restorer {
public:
    restorer(int journal_fd, const write_allowances& allowed, int manifest,
             const std::function<void(const restore_outcome&)>& each, std::vector<restore_outcome>& done)
        : journal_fd_(journal_fd), allowed_(allowed), manifest_(manifest), each_(each), done_(done) {}

    void add(const undo_file_entry& entry) {
        // A job killed between naming a new file and renaming it into place left it beside
        // the input under a hidden temporary name; it goes here too where nothing is staged.
        const std::string folder = split_path(entry.path).folder;
        remove_stale_temporaries(folder.empty() ? "/" : folder);
        if (auto outcome = check_and_stage(entry)) tell(entry, *outcome);
        if (staged_.size() >= batch_files) flush();
    }

    void flush() {
        std::vector<const file_replacement*> files;
        for (const auto& file : staged_) files.push_back(&file->replacement);
        const bool durable = files.empty() || make_durable(files);
        for (const auto& file : staged_) {
            struct stat written {};
            const write_failure reason = durable ? file->replacement.commit(&written) : write_failure::cannot_write;
            tell(*file->entry, reason == write_failure::none ? restored(file->entry->path)
                                                             : not_replaced(file->entry->path, reason));
        }
        staged_.clear();
    }

private:
    // Stages the old bytes of `entry`'s file, or says at once what became of it; nullopt
    // when staged, or when there is nothing to tell (the job never replaced the file).
    std::optional<restore_outcome> check_and_stage(const undo_file_entry& entry) {
        const restore_outcome outcome = not_restored(entry.path, restore_failure::changed_since_finish);
        const owned_fd current(::open(entry.path.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC));
        struct stat status {};
        if (!current.valid() || ::fstat(current.get(), &status) != 0 || !S_ISREG(status.st_mode)) return outcome;
        const auto now = digest_of_file(current.get());
        if (holds(now, entry.old_size, entry.old_hash)) {
            // Its old bytes already: put back by hand, or never replaced (a job killed
            // between keeping the copy and the rename).
            if (entry.outcome != undo_file_entry::state::replaced) {
                mark_restored(entry);
                return std::nullopt;
            }
            return restored(entry.path);
        }
        if (!holds(now, entry.new_size, entry.new_hash)) return outcome;

        const std::string copy_name = "old-" + std::to_string(entry.number);
        const owned_fd copy = open_journal_file(journal_fd_, copy_name.c_str(), O_RDONLY);
        if (!copy.valid() || !holds(digest_of_file(copy.get()), entry.old_size, entry.old_hash))
            return not_restored(entry.path, restore_failure::backup_damaged);
        auto file = std::make_unique<staged_restore>();
        file->entry = &entry;
        remember_disk_state(file->seen, status);
        file->input = replaced_input{&file->seen, allowed_};
        const write_failure reason = file->replacement.stage(
            entry.path, &file->input, [&](int fd) { return copy_file_bytes(copy.get(), fd, entry.old_size); });
        if (reason != write_failure::none) return not_replaced(entry.path, reason);
        staged_.push_back(std::move(file));
        return std::nullopt;
    }

    void mark_restored(const undo_file_entry& entry) {
        const std::string line = "restored " + std::to_string(entry.number) + "\n";
        [[maybe_unused]] const ssize_t written = ::write(manifest_, line.data(), line.size());
    }

    void tell(const undo_file_entry& entry, const restore_outcome& outcome) {
        if (outcome.restored) mark_restored(entry);
        if (each_) each_(outcome);
        done_.push_back(outcome);
    }

    const int journal_fd_;
    const write_allowances allowed_;
    const int manifest_;
    const std::function<void(const restore_outcome&)>& each_;
    std::vector<restore_outcome>& done_;
    std::vector<std::unique_ptr<staged_restore>> staged_;
};

// Ends `report` with `code`, told in `words` (the code's own when none are given).
restore_report& refuse(restore_report& report, restore_error code, std::string words = {}) {
    report.error_code = code;
    report.error = words.empty() ? std::string(failure_text(code)) : std::move(words);
    return report;
}

}  // namespace

std::string last_undo_job(const std::string& root) {
    std::string problem;
    const owned_fd folder = open_undo_folder(root, false, problem);
    if (!folder.valid()) return std::string();
    const auto ids = job_ids_in(folder.get());
    // An entry that is no journal of the user's is the newest job still: undoing it is
    // refused, rather than an older job taken in its place.
    const auto last = std::find_if(ids.rbegin(), ids.rend(), [&](const std::string& id) {
        const owned_fd journal = open_journal_folder(folder.get(), id, problem);
        return !journal.valid() || !journal_removed_part_way(journal.get());
    });
    return last == ids.rend() ? std::string() : *last;
}

restore_report restore_job(const std::string& root, const std::string& id, const write_allowances& allowed,
                           const std::function<void(const restore_outcome&)>& each) {
    restore_report report;
    std::string problem;
    const owned_fd folder = open_undo_folder(root, false, problem);
    if (!problem.empty()) return refuse(report, restore_error::folder_unusable, problem);
    const auto ids = folder.valid() ? job_ids_in(folder.get()) : std::vector<std::string>();
    const owned_fd journal = std::find(ids.begin(), ids.end(), id) == ids.end()
                                 ? owned_fd()
                                 : open_journal_folder(folder.get(), id, problem);
    if (!problem.empty()) return refuse(report, restore_error::folder_unusable, problem);
    if (!journal.valid() || journal_removed_part_way(journal.get())) return refuse(report, restore_error::no_such_job);
    bool busy = false;
    const owned_fd manifest(lock_journal(journal.get(), busy));
    if (busy) return refuse(report, restore_error::journal_in_use);
    if (!manifest.valid())
        return refuse(report, restore_error::journal_unreadable,
                      "cannot read journal: its manifest is no regular file of this user");
    // A job killed before it swapped a file may have left the input itself as its copy.
    unshare_kept_files(journal.get());
    auto record = read_journal(journal.get(), root + "/" + id, problem);
    if (!record) return refuse(report, restore_error::journal_unreadable, problem);
    report.job = *record;

    std::vector<const undo_file_entry*> left;
    for (const auto& entry : record->files)
        if (entry.outcome != undo_file_entry::state::not_replaced && !entry.restored) left.push_back(&entry);
    if (!record->undone_date.empty() && left.empty() && renames_undone(*record))
        return refuse(report, restore_error::already_undone);
    // The journal lists the files under the names they had before the job renamed them.
    undo_renames(*record, manifest.get(), each, report.files);
    restorer files(journal.get(), allowed, manifest.get(), each, report.files);
    for (const undo_file_entry* entry : left) files.add(*entry);
    files.flush();
    // Only once every file left has been tried: an undo killed part way leaves the job
    // unmarked, its restored files marked one by one.
    const std::string undone = "undone " + utc_timestamp() + "\n";
    [[maybe_unused]] const ssize_t written = ::write(manifest.get(), undone.data(), undone.size());
    ::fsync(manifest.get());
    return report;
}
