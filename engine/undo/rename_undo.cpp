/*
 * Undoes a record's renames newest first, so a→b followed by b→c unwinds as c→b, then b→a. Each
 * entry is judged by whether its old and new names exist now. A rename moved back, or one listed
 * but never done, gets an "unrenamed N" line appended to the manifest, so a later undo skips it.
 */
#include "undo/rename_undo.h"

#include <fcntl.h>
#include <linux/fs.h>
#include <stdio.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>

namespace {

bool exists(const std::string& path) {
    struct stat status {};
    return ::lstat(path.c_str(), &status) == 0;
}

void mark_undone(int manifest, int64_t number) {
    const std::string line = "unrenamed " + std::to_string(number) + "\n";
    [[maybe_unused]] const ssize_t written = ::write(manifest, line.data(), line.size());
}

}  // namespace

void undo_renames(const undo_record& record, int manifest, const std::function<void(const restore_outcome&)>& each,
                  std::vector<restore_outcome>& done) {
    for (auto entry = record.renames.rbegin(); entry != record.renames.rend(); ++entry) {
        if (entry->undone) continue;
        // lstat does not follow links, so a link standing at either name counts as existing.
        const bool old_taken = exists(entry->from);
        const bool new_there = exists(entry->to);
        if (old_taken && !new_there) {
            // Listed, but a kill came before the rename.
            mark_undone(manifest, entry->number);
            continue;
        }
        restore_outcome outcome{entry->from, false, "changed since finish"};
        // Never over an entry that took the old name meanwhile.
        if (new_there && !old_taken &&
            ::renameat2(AT_FDCWD, entry->to.c_str(), AT_FDCWD, entry->from.c_str(), RENAME_NOREPLACE) == 0) {
            outcome = {entry->from, true, ""};
            mark_undone(manifest, entry->number);
        }
        if (each) each(outcome);
        done.push_back(outcome);
    }
}

bool renames_undone(const undo_record& record) {
    return std::all_of(record.renames.begin(), record.renames.end(),
                       [](const undo_rename_entry& entry) { return entry.undone; });
}
