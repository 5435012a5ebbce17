// The undo journals a walk leaves alone, as it leaves the output folder: an in-place job
// over a folder that holds them must neither rewrite earlier jobs' backups nor wait on its
// own journal.
#pragma once

#include <sys/stat.h>

#include "base/identity_hash.h"

class journal_folders {
public:
    // Notes the state folder of the user's journals (the folder holding the undo folder)
    // and the undo folder, where they exist.
    journal_folders();

    // Whether the folder open at `fd`, whose status is `info`, is to be left alone: one of
    // those two, or a journal of any state folder, known by its manifest (`lists_manifest`
    // tells whether its listing holds an entry of that name).
    bool leave_alone(int fd, const struct stat& info, bool lists_manifest) const;

private:
    file_id state_{}, undo_{};
};
