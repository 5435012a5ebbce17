// The first pipeline call: measure every row, and find rows that name a file another row
// names already.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "Asearch.h"
#include "input/open_input.h"
#include "job/pipeline.h"

namespace {

file_identity identity_of(const struct stat& info) { return {info.st_dev, info.st_ino}; }

// Whether this process may open the file for reading. The mode bits answer for nearly every
// file without another system call; a file they seem to shut out (where a group, an ACL or
// a capability may still let this process in) is asked about. A file they wrongly let in
// fails to open in the search, which then marks it unmeasured. The effective user is asked
// for every file: a host may change it between jobs, and the call costs nothing measurable.
bool may_read(const std::string& path, const struct stat& info) {
    const mode_t bit = info.st_uid == ::geteuid() ? S_IRUSR : S_IROTH;
    return (info.st_mode & bit) != 0 || ::faccessat(AT_FDCWD, path.c_str(), R_OK, AT_EACCESS) == 0;
}

// Every row is measured with one stat: its size, whether it is a regular file, and which
// file it is. A row a walk listed is looked at as the search will open it: not through a
// link the walk did not follow on purpose, and only as the file the walk recorded. The
// search opens it once and reads it once, and the Auto format is resolved from the bytes
// it reads. Returns why the row cannot be searched, reason_none when it can.
int32_t measure(_file_& row, file_identity& identity) {
    struct stat info {};
    const bool listed = row.listed.known();
    const int flags = listed && !row.listed.through_link ? AT_SYMLINK_NOFOLLOW : 0;
    if (::fstatat(AT_FDCWD, row.path.c_str(), &info, flags) != 0) return reason_cannot_open;
    if (listed && !is_listed_file(info, static_cast<dev_t>(row.listed.device), static_cast<ino_t>(row.listed.inode)))
        return reason_changed_since_listing;
    if (!S_ISREG(info.st_mode) || !may_read(row.path, info)) return reason_cannot_open;
    identity = identity_of(info);
    if (row_peek(row.length) < 0) store_length(row, info.st_size);
    return reason_none;
}

void prepare_rows(const job_range& range) {
    auto& table = *static_cast<do_file*>(range.table);
    scan_job::state& job = *range.job;
    for (int32_t i = range.first; i <= range.last; ++i) {
        if (job.should_stop()) return;
        asynchronous();
        _file_& row = table.files[i];
        row_poke(row.reason, reason_none);
        row.same_file.clear();
        file_identity& identity = job.identities[static_cast<size_t>(i)];
        // A row too large to measure keeps the reason store_length gave it.
        if (const int32_t reason = measure(row, identity); reason != reason_none) row_poke(row.reason, reason);
        job.tell({row_event::step::prepared, i, row.path, row_peek(row.length), -1, {}, reason_none, {}});
        job.count_item_done();
    }
}

// In table order, so the first row that names a file keeps it and every later one says
// whose it is.
void mark_same_files(do_file& table, scan_job::state& job) {
    if (!job.remember_files) job.first_paths.clear();
    const file_identity none{};
    for (size_t i = 0; i < table.files.size(); ++i) {
        if (job.identities[i] == none) continue;
        const auto [first, added] = job.first_paths.emplace(job.identities[i], table.files[i].path);
        if (added) continue;
        table.files[i].same_file = first->second;
        row_poke(table.files[i].reason, reason_same_file);
    }
}

}  // namespace

void scan_job::preparing(do_file& table) {
    state& job = *state_;
    job.table = &table;
    job.identities.assign(table.files.size(), file_identity{});
    run_pipeline(job, static_cast<int32_t>(table.files.size()), &table, prepare_rows);
    mark_same_files(table, job);
}
