// Internal to the engine: the files and folders of undo journals, for pruning, the undo
// and the journal itself.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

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
