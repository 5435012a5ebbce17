// The journal's part in renaming files and folders: each rename is listed, durably, before
// it is done, so that a kill at any moment leaves a journal that undoes it.
#include <unistd.h>

#include "undo/journal_state.h"
#include "undo/rename_lines.h"
#include "undo/undo_reading.h"

write_failure undo_journal::state::keep_rename(const std::string& from, const std::string& to, int64_t& entry) {
    entry = ++next_entry;
    const std::string line = rename_line(entry, from, to);
    // Whatever the files' rounds held back goes first: the renames come after them.
    if (line.size() > manifest_line_limit || !write_held_back() || !append(line) || ::fdatasync(manifest_fd) != 0)
        return write_failure::cannot_keep_backup;
    ++kept;
    return write_failure::none;
}

void undo_journal::state::mark_renamed(int64_t entry) { hold_back("renamed " + std::to_string(entry) + "\n"); }
