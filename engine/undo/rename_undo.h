// Undoing a job's renames: each renamed entry gets its old name back, newest first.
#pragma once

#include <functional>
#include <vector>

#include "Undo_restore.h"

// Gives every entry `record` renamed, and that an undo has not given back yet, its old
// name, newest rename first, marking each in the manifest open at `manifest`. An entry
// that no longer stands at its new name, or whose old name is taken, is left and reported
// "changed since finish"; a rename a kill kept from being done is only marked.
void undo_renames(const undo_record& record, int manifest, const std::function<void(const restore_outcome&)>& each,
                  std::vector<restore_outcome>& done);

// Whether every rename of `record` has been undone (or there are none).
bool renames_undone(const undo_record& record);
