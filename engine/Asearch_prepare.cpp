// The first pipeline call: open, measure and classify every row, and find rows that name
// a file another row names already.
#include <sys/stat.h>
#include <unistd.h>

#include "Asearch.h"
#include "Asearch_open.h"
#include "Pipeline.h"

namespace {

file_identity identity_of(const struct stat& info) { return {info.st_dev, info.st_ino}; }

// A row whose format is already chosen only needs its size. The file is opened (not just
// looked at) so that one the user cannot read stays unmeasured.
bool measure_only(_file_& row, file_identity& identity) {
    struct stat info {};
    const int fd = open_regular_file(row.path, info);
    if (fd < 0) return false;
    close(fd);
    identity = identity_of(info);
    if (row_peek(row.length) < 0) store_length(row, info.st_size);
    return true;
}

// The Auto format reads the bytes, but only of a file the search could take at all: one
// beyond the memory budget is never read.
bool open_measure_classify(do_file& table, int32_t i, file_identity& identity) {
    std::FILE* file = table.file_open(i);
    if (!file) return false;
    struct stat info {};
    if (fstat(fileno(file), &info) == 0) identity = identity_of(info);
    const int32_t length = table.get_filelength(i);
    if (length >= 0 && length <= search_budget::limit) table.check_binary(i);
    table.f_close(i);
    return true;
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
        const bool opened = row.opts.file_format == 2 ? open_measure_classify(table, i, identity)
                                                      : measure_only(row, identity);
        if (!opened) row_poke(row.reason, reason_cannot_open);
        job.tell({row_event::step::prepared, i, row.path, row_peek(row.length)});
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
