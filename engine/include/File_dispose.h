// What the writers of a job may give up in an overwrite, as the host allows.
#pragma once

#include "scanlib_export.h"

// What an overwrite may give up, both off unless the user asks. `force`: replace a file
// whose owner cannot be kept, that is read-only for the user, or whose extended attributes
// cannot be copied. `break_links`: replace one name of a file with other hard links (the
// other names keep the old content).
struct write_allowances {
    bool force = false;
    bool break_links = false;
};
// Sets the default job's allowances, for its finishing and for writers that have none of
// their own; the host sets them before finishing.
SCANLIB_API void set_write_allowances(const write_allowances& allowances);
SCANLIB_API write_allowances get_write_allowances();
