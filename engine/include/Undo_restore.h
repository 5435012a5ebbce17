// Undoing an in-place job: every file it replaced that still holds the bytes the job wrote
// gets its old bytes back, by the same safe replacement the job used.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "File_dispose.h"
#include "Undo_manifest.h"
#include "restore_failure.h"
#include "scanlib_export.h"

// What an undo did with one file of the job.
struct restore_outcome {
    std::string path;
    bool restored = false;
    // When not restored: changed since finish (the file no longer holds what the job
    // wrote; it is left as it is), backup damaged, or cannot_replace with the reason of the
    // replacement (read-only, cannot keep owner, has other hard links, cannot write, ...).
    std::string reason;  // the words of that failure
    restore_failure code = restore_failure::none;
    write_failure replace_code = write_failure::none;
};

struct restore_report {
    // Why the job could not be undone at all (restore_error), none otherwise; and its
    // words, which for an unreadable journal name the manifest's fault ("manifest line 7: a
    // relative path") and for an unusable folder say why it is not the user's own ("… is a
    // link or not a folder", "… is owned by another user", "… is writable by other users").
    restore_error error_code = restore_error::none;
    std::string error;
    undo_record job;  // as read before this undo
    std::vector<restore_outcome> files;
};

// The id of the newest journal below `root`, or "" when there is none. A journal whose
// removal was cut short (its manifest gone) is none; an entry named like a job that is no
// folder of the user's is still the newest (undoing it is refused).
SCANLIB_API std::string last_undo_job(const std::string& root);

// Undoes the job `id` below `root`. A file the job replaced is restored only when its
// size and SHA-256 are those the job wrote; one that already holds its old bytes counts
// as restored. The replacement keeps the file's owner, mode and attributes, and what
// `allowed` lets it give up. `each` hears every file as it is done (on this thread).
// Each restored file is marked as it is done, and the job marked undone once every file
// left has been tried, so that undoing it again only tries the files left. Hidden
// temporary files of ended runs beside those files are removed.
SCANLIB_API restore_report restore_job(const std::string& root, const std::string& id, const write_allowances& allowed,
                           const std::function<void(const restore_outcome&)>& each = {});
