// The first pipeline call: open, measure and classify every row.
#include <sys/stat.h>

#include "Asearch.h"
#include "Asearch_open.h"
#include "Pipeline.h"

namespace {

// A row whose format is already chosen only needs its size, which one stat gives; that
// matters when a tree holds thousands of small files. Whether the file can be read shows
// when the search opens it.
bool measure_only(_file_& row) {
    struct stat info {};
    if (stat(row.path.c_str(), &info) != 0 || !S_ISREG(info.st_mode)) return false;
    if (row_peek(row.length) < 0) store_length(row, info.st_size);
    return true;
}

bool open_measure_classify(do_file& table, int32_t i) {
    if (!table.file_open(i)) return false;
    if (table.get_filelength(i) >= 0) table.check_binary(i);
    table.f_close(i);
    return true;
}

void prepare_rows(const job_range& range) {
    auto& table = *static_cast<do_file*>(range.table);
    for (int32_t i = range.first; i <= range.last; ++i) {
        asynchronous();
        _file_& row = table.files[i];
        row_poke(row.reason, reason_none);
        const bool opened = row.opts.file_format == 2 ? open_measure_classify(table, i) : measure_only(row);
        if (!opened) row_poke(row.reason, reason_cannot_open);
        count_item_done();
    }
}

}  // namespace

void preparing(do_file& table) {
    run_pipeline(static_cast<int32_t>(table.files.size()), &table, prepare_rows);
}
