// Internal to the engine: what an undo journal holds while its job runs, and what the
// finishing step does with it.
#pragma once

#include <sys/types.h>

#include <atomic>
#include <cstdint>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "Undo_journal.h"
#include "write_failure.h"

class file_replacement;

struct undo_journal::state {
    // Keeps the old bytes of the file `staged` is about to replace in the journal and lists
    // them with the new file's size and hash. Where the file lies on the journal's file
    // system and has no other name, the old file itself is kept: it gets a second name in
    // the journal, and the commit swaps the new file into its place (no byte is copied).
    // Elsewhere, or where that link cannot be made, its bytes are copied. May run on several
    // threads at once. Returns none (and the entry's number) or cannot_keep_backup. (An old
    // file kept by name that the job does not replace loses that name again: see
    // file_replacement::link_old_file.)
    write_failure keep(file_replacement& staged, int64_t& entry);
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
    // the rename is done; none (and the entry's number) or cannot_keep_backup.
    write_failure keep_rename(const std::string& from, const std::string& to, int64_t& entry);
    // Records that the entry's rename was done. Held back like mark's lines.
    void mark_renamed(int64_t entry);

    bool append(const std::string& line);
    void hold_back(const std::string& line);

    std::string id;
    std::string folder;
    int root_fd = -1;  // the undo folder
    int folder_fd = -1;
    std::thread sweeper;  // removes the journals pruned at the start
    dev_t device = 0;  // the file system the journal lies on
    std::vector<int> unflushed_copies;  // copies kept since the last flush, still open
    std::vector<int> unflushed_old_files;  // old files kept by name since the last flush (not ours to close)
    int manifest_fd = -1;  // locked for the life of the journal
    std::mutex manifest_guard;  // guards the manifest's writes, held_back and the unflushed lists
    std::string held_back;
    std::atomic<int64_t> next_entry{0};
    std::atomic<int64_t> kept{0};
    std::atomic<int64_t> kept_bytes{0};  // the bytes of the copies kept so far
};

// The working side of `journal`, for the engine's own calls on it.
undo_journal::state& journal_side(undo_journal& journal);
