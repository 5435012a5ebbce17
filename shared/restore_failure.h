// Why an undo left a file, or a whole job, as it was: one code per reason and the words a
// host shows for it. Hosts decide by the code; the words are made only where shown.
#pragma once

#include <cstdint>
#include <string_view>

#include "write_failure.h"

// What kept one file of the job from getting its old bytes back.
enum class restore_failure : int8_t {
    none = 0,
    changed_since_finish,  // the file no longer holds what the job wrote; left as it is
    backup_damaged,        // the journal's copy is not the old bytes
    cannot_replace,        // the replacement refused or failed: see its write_failure
};

// Why a job could not be undone at all.
enum class restore_error : int8_t {
    none = 0,
    folder_unusable,      // the undo folder or the journal cannot be reached, or is not the user's own
    no_such_job,          // also one whose journal was being removed
    journal_in_use,       // its job is still running, or another undo is
    journal_unreadable,   // its manifest cannot be read or holds a malformed line
    already_undone,       // every file it replaced has been restored
};

inline constexpr code_words<restore_failure> restore_failure_names[] = {
    {restore_failure::none, ""},
    {restore_failure::changed_since_finish, "changed since finish"},
    {restore_failure::backup_damaged, "backup damaged"},
};

// The errors that carry a detail (which folder, which manifest line) are shown by it; the
// words here are their plain form.
inline constexpr code_words<restore_error> restore_error_names[] = {
    {restore_error::none, ""},
    {restore_error::folder_unusable, "undo folder unusable"},
    {restore_error::no_such_job, "no such job"},
    {restore_error::journal_in_use, "journal in use"},
    {restore_error::journal_unreadable, "cannot read journal"},
    {restore_error::already_undone, "already undone"},
};

// The words shown for a file's failure; cannot_replace shows the replacement's own.
constexpr std::string_view failure_text(restore_failure code, write_failure replacement) {
    return code == restore_failure::cannot_replace ? failure_text(replacement) : words_in(restore_failure_names, code);
}

// The plain words shown for a job's error.
constexpr std::string_view failure_text(restore_error code) { return words_in(restore_error_names, code); }
