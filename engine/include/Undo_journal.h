// Keeping the old bytes of every file an in-place job replaces, so that the job can be
// undone (Undo_manifest.h describes the folder).
#pragma once

#include <sys/types.h>

#include <atomic>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>
#include "scanlib_export.h"

class file_replacement;

// How many journals, and how many bytes of them, starting a job leaves (itself included):
// older ones go first.
inline constexpr size_t undo_keep_jobs = 10;
inline constexpr int64_t undo_keep_bytes = 1ll << 30;

class SCANLIB_API undo_journal {
public:
    // Prunes the journals below `root`, then starts a new one for a job described by
    // `command`. nullptr, with `error` set, when its folder cannot be made or the undo
    // folder is not the user's own (Undo_folder.h).
    static std::shared_ptr<undo_journal> start(const std::string& root, const std::string& command,
                                               std::string& error);
    // Ends the journal: one that kept nothing is removed; one that kept files gets its
    // size record, which pruning reads, and the older journals that no longer fit beside
    // it within the limits are removed.
    ~undo_journal();
    undo_journal(const undo_journal&) = delete;
    undo_journal& operator=(const undo_journal&) = delete;

    const std::string& id() const { return id_; }
    const std::string& folder() const { return folder_; }
    // Files kept so far.
    int64_t kept() const { return kept_.load(); }

    // Keeps the old bytes of the file `staged` is about to replace in the journal and lists
    // them with the new file's size and hash. Where the file lies on the journal's file
    // system and has no other name, the old file itself is kept: it gets a second name in
    // the journal, and the commit swaps the new file into its place (no byte is copied).
    // Elsewhere, or where that link cannot be made, its bytes are copied. May run on several
    // threads at once. Returns "" (and the entry's number) or "cannot keep backup". (An old
    // file kept by name that the job does not replace loses that name again: see
    // file_replacement::link_old_file.)
    std::string keep(file_replacement& staged, int64_t& entry);
    // Writes the lines held back, then makes every copy, old file kept by name, and line so
    // far durable together with the staged new files `batch`; false when any of that failed.
    bool make_durable(const std::vector<const file_replacement*>& batch);
    // Records whether the entry's new file was put in place. Held back, like the lines of
    // keep, and written with them in one piece: by write_held_back or the end of the
    // journal. (A mark lost to a kill leaves undo to tell by the file's digest.)
    void mark(int64_t entry, bool replaced);
    // Writes the lines held back so far; false when that failed.
    bool write_held_back();

    // Lists the rename of `from` to `to` (absolute paths) and makes the line durable, before
    // the rename is done; "" (and the entry's number) or "cannot keep backup".
    std::string keep_rename(const std::string& from, const std::string& to, int64_t& entry);
    // Records that the entry's rename was done. Held back like mark's lines.
    void mark_renamed(int64_t entry);

private:
    undo_journal() = default;
    bool append(const std::string& line);
    void hold_back(const std::string& line);

    std::string id_;
    std::string folder_;
    int root_fd_ = -1;  // the undo folder
    int folder_fd_ = -1;
    std::thread sweeper_;  // removes the journals pruned at the start
    dev_t device_ = 0;  // the file system the journal lies on
    std::vector<int> unflushed_copies_;  // copies kept since the last flush, still open
    std::vector<int> unflushed_old_files_;  // old files kept by name since the last flush (not ours to close)
    int manifest_fd_ = -1;  // locked for the life of the journal
    std::mutex manifest_guard_;  // guards the manifest's writes, held_back_ and the unflushed lists
    std::string held_back_;
    std::atomic<int64_t> next_entry_{0};
    std::atomic<int64_t> kept_{0};
    std::atomic<int64_t> kept_bytes_{0};  // the bytes of the copies kept so far
};

// Removes journals below `root`, oldest first, until at most `keep_jobs` are left and
// those left take at most `keep_bytes`. A journal in use by a running job is never removed.
// A journal's bytes are read from its size record where that is believed, else measured.
void prune_undo_journals(const std::string& root, size_t keep_jobs, int64_t keep_bytes);

// Whether the journal open at `journal_fd` has lost its manifest: a journal's removal takes
// the manifest first, so this one's was cut short. It is no job; pruning removes it.
bool journal_removed_part_way(int journal_fd);

// Creates `path` and any missing folders above it, each made 0700. False on failure.
bool make_private_folders(const std::string& path);

// Copies `size` bytes from offset 0 of `from` to offset 0 of `to`, sharing blocks where
// the file system can (copy_file_range), else by reading and writing. False on failure.
bool copy_file_bytes(int from, int to, int64_t size);

// Gives every old file that the journal open at `journal_fd` keeps by name and that
// has another name still (the input of a job killed before it replaced it, or a killed
// swap's leftover) a private copy under its journal name instead, so that the input has a
// single name again and the journal's copy no longer changes with it. False when one could
// not be made.
bool unshare_kept_files(int journal_fd);

// Takes the lock that marks the journal open at `journal_fd` as in use (LOCK_EX on its
// manifest, without waiting). The descriptor of the manifest (to be closed by the caller),
// or -1 when it is in use, missing, or no regular file of the user's; `busy` tells which.
int lock_journal(int journal_fd, bool& busy);
