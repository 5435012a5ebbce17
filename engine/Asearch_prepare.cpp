// The first pipeline call: open, measure and classify every row.
#include "Asearch.h"
#include "Pipeline.h"

namespace {

void prepare_rows(const job_range& range) {
    auto& table = *static_cast<do_file*>(range.table);
    for (int32_t i = range.first; i <= range.last; ++i) {
        asynchronous();
        row_poke(table.files[i].reason, reason_none);
        if (table.file_open(i)) {
            if (table.get_filelength(i) >= 0) table.check_binary(i);
            table.f_close(i);
        } else {
            row_poke(table.files[i].reason, reason_cannot_open);
        }
        count_item_done();
    }
}

}  // namespace

void preparing(do_file& table) {
    run_pipeline(static_cast<int32_t>(table.files.size()), &table, prepare_rows);
}
