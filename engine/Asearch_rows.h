// Internal to the engine: the work the preparing and searching calls do on one row, for
// callers that take files one at a time.
#pragma once

#include <optional>

#include "Scan_job_state.h"
#include "file_row.h"
#include "pack.h"

// Measures the row with one stat (its length, unless known) and fills the file's identity;
// false when the row names nothing this process can read as a regular file.
bool measure_row(_file_& row, file_identity& identity);

// Searches one measured row. A match's entry goes to `entry_out` when given, else to the
// job's result map. Returns false when a stop came while the row waited for its turn: it
// is left as it was.
bool search_row(scan_job::state& job, _file_& row, std::optional<_pack>* entry_out = nullptr);
