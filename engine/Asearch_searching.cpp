// The second pipeline call: search every measured row within the memory budget, loading
// each file exactly as one fstat describes it.
#include <unistd.h>

#include <new>

#include "Asearch.h"
#include "Asearch_open.h"
#include "Binary_bytes.h"
#include "File_aux.h"
#include "File_aux_load.h"
#include "Pipeline.h"
#include "Type_identification_chain.h"

namespace {

// Why a row that was never measured cannot be searched.
int32_t unmeasured_reason(const _file_& row) {
    const int32_t known = row_peek(row.reason);
    return known == reason_too_large ? known : reason_cannot_open;
}

void skip_row(_file_& row, int32_t reason) {
    row_poke(row.result, -1);
    row_poke(row.reason, reason);
}

// Closes a descriptor when the row's search ends, however it ends.
struct open_file {
    int fd;
    ~open_file() {
        if (fd >= 0) close(fd);
    }
};

// Bytes admitted to the budget, given back when the search ends without a result.
class budget_share {
public:
    budget_share(search_budget& budget, int64_t bytes) : budget_(budget), bytes_(bytes) {}
    ~budget_share() {
        if (!kept_) budget_.give_back(bytes_);
    }
    void keep(int64_t places) {
        budget_.keep(bytes_, places);
        kept_ = true;
    }

private:
    search_budget& budget_;
    int64_t bytes_;
    bool kept_ = false;
};

int64_t places_of(const analyze& record) {
    int64_t places = 0;
    for (const auto& list : record.found) places += static_cast<int64_t>(list.size());
    return places;
}

// Returns false when a stop came while the row waited for its turn: it is left as it was.
bool search_row(scan_job::state& job, _file_& row) {
    if (row_peek(row.reason) == reason_same_file) return skip_row(row, reason_same_file), true;
    const file_offset measured = row_peek(row.length);
    if (measured < 0) return skip_row(row, unmeasured_reason(row)), true;
    if (measured == 0) {
        if (row.opts.file_format == 2) row.opts.file_format = 0;  // nothing in it is binary
        return skip_row(row, reason_empty), true;
    }

    struct stat info {};
    const open_file file{open_regular_file(row.path, info)};
    if (file.fd < 0) {
        row_poke(row.length, -1);  // unreadable after all: unmeasured, like any such file
        return skip_row(row, reason_cannot_open), true;
    }
    // The file is taken at the size this fstat gives. One that has changed since it was
    // measured is searched whole when it still fits, and fails otherwise: it is never cut.
    const file_offset size = info.st_size;
    const bool changed = size != measured;
    if (changed && (size <= 0 || size > search_budget::limit)) return skip_row(row, reason_changed), true;

    switch (job.budget.admit(size, [&] { return job.should_stop(); })) {
    case search_budget::admission::stopped: return false;
    case search_budget::admission::over_budget:
        return skip_row(row, changed ? reason_changed : reason_over_budget), true;
    case search_budget::admission::admitted: break;
    }
    budget_share share(job.budget, size);
    row_poke(row.length, size);

    std::shared_ptr<f_buffer> buffer = f_create(nullptr, size);
    if (!buffer) return skip_row(row, reason_over_budget), true;
    if (f_attach_name(buffer.get(), row.path) < 0) {
        f_destroy(buffer.get());
        return skip_row(row, reason_over_budget), true;
    }
    asynchronous();
    if (f_load_descriptor(*buffer, file.fd, info, 0) != 0) {
        // Shorter than its fstat said: it changed while it was read.
        f_destroy(buffer.get());
        return skip_row(row, reason_changed), true;
    }

    if (row.opts.file_format == 2)
        row.opts.file_format = holds_binary_byte(reinterpret_cast<const unsigned char*>(buffer->data),
                                                 static_cast<size_t>(size))
                                   ? 1
                                   : 0;

    analyze record;
    record.row = row;
    record.job = &job;
    record.place_room = job.budget.place_room(size);
    const int32_t result = search_loaded(record, std::move(buffer));
    if (result == 1) share.keep(places_of(record));
    row_poke(row.result, result);
    row_poke(row.reason, result == 1 ? reason_none : record.row.reason);
    return true;
}

void search_rows(const job_range& range) {
    auto& table = *static_cast<do_file*>(range.table);
    scan_job::state& job = *range.job;
    for (int32_t i = range.first; i <= range.last; ++i) {
        if (job.should_stop()) return;
        asynchronous();
        _file_& row = table.files[i];
        try {
            if (!search_row(job, row)) return;
        } catch (const std::bad_alloc&) {
            skip_row(row, reason_over_budget);
        }
        job.tell({row_event::step::searched, i, row.path, row_peek(row.length), row_peek(row.result),
                  row_failure_text(row)});
        job.count_item_done();
    }
}

}  // namespace

void scan_job::searching(do_file& table) {
    state& job = *state_;
    job.table = &table;
    job.budget.reset();
    run_pipeline(job, static_cast<int32_t>(table.files.size()), &table, search_rows);
}
