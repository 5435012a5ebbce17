// The second pipeline call: search every measured row within the memory budget, and the
// two exports that serve its results.
#include <unistd.h>

#include <mutex>

#include "Asearch.h"
#include "Asearch_open.h"
#include "File_aux.h"
#include "File_aux_load.h"
#include "Pipeline.h"
#include "Type_identification_chain.h"

namespace {

// What the results of one searching call may hold in memory: a file is admitted while the
// bytes of the files it has matched (and those being searched) plus its own stay within it.
constexpr int64_t memory_budget = 268435457;

// Bytes held by the current searching call; workers may run at once, so it is guarded.
std::mutex total_busy;
int64_t searched_total = 0;

bool admit(int32_t length) {
    std::lock_guard<std::mutex> lock(total_busy);
    if (searched_total + length > memory_budget) return false;
    searched_total += length;
    return true;
}

void give_back(int32_t length) {
    std::lock_guard<std::mutex> lock(total_busy);
    searched_total -= length;
}

// Why a row that was never measured cannot be searched.
int32_t unmeasured_reason(const _file_& row) {
    const int32_t known = row_peek(row.reason);
    return known == reason_too_large ? known : reason_cannot_open;
}

void skip_row(_file_& row, int32_t reason) {
    row_poke(row.result, -1);
    row_poke(row.reason, reason);
}

// Opens and loads the row's file in one go: one open, one fstat, one read, one close.
// Returns null, with the row's reason set, when it cannot be read as measured.
std::shared_ptr<f_buffer> load_file(_file_& row) {
    struct stat info {};
    const int fd = open_regular_file(row.path, info);
    if (fd < 0) return nullptr;
    std::shared_ptr<f_buffer> buffer = f_create(nullptr, row.length);
    bool loaded = buffer && f_attach_name(buffer.get(), row.path) >= 0;
    if (loaded) {
        asynchronous();
        loaded = f_load_descriptor(*buffer, fd, info, 0) == 0;
    }
    close(fd);
    if (loaded) return buffer;
    f_destroy(buffer.get());
    return nullptr;
}

void search_row(do_file& table, int32_t i) {
    _file_& row = table.files[i];
    const int32_t length = row_peek(row.length);
    if (length < 0) return skip_row(row, unmeasured_reason(row));
    if (length == 0) return skip_row(row, reason_empty);
    if (!admit(length)) return skip_row(row, reason_over_budget);

    std::shared_ptr<f_buffer> buffer = load_file(row);
    if (!buffer) {
        give_back(length);
        return skip_row(row, reason_cannot_open);
    }
    analyze record;
    record.row = row;
    const int32_t result = search_loaded(record, std::move(buffer));
    if (result != 1) give_back(length);
    row_poke(row.result, result);
    row_poke(row.reason, result == 1 ? reason_none : record.row.reason);
}

void search_rows(const job_range& range) {
    auto& table = *static_cast<do_file*>(range.table);
    for (int32_t i = range.first; i <= range.last; ++i) {
        asynchronous();
        search_row(table, i);
        count_item_done();
    }
}

}  // namespace

void searching(do_file& table) {
    {
        std::lock_guard<std::mutex> lock(total_busy);
        searched_total = 0;
    }
    run_pipeline(static_cast<int32_t>(table.files.size()), &table, search_rows);
}

void filt_file(result_map_type& out) {
    if (&out == &result_map) return;
    out = result_map;
}

void _clear_export() {
    for (auto& [path, pack] : result_map) {
        f_destroy(pack.buffer.get());
        pack.buffer.reset();
    }
    result_map.clear();
}
