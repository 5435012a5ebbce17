// The finishing step: every result entry is written by the writer, and each entry's
// outcome is kept for the host and told to the job's sink.
#include <mutex>
#include <new>
#include <vector>

#include "Asearch.h"
#include "File_dispose.h"
#include "Pipeline.h"

namespace {

// What one finishing call works on: the entries of the host's map and the job-wide choice
// of where the output goes.
struct finishing_job {
    std::vector<const result_map_type::value_type*> entries;
    std::string save_folder;
    std::string customize_folder;
};

finish_outcome outcome_of(const dispose& writer, int32_t written) {
    finish_outcome outcome;
    outcome.written = written == 1;
    if (outcome.written)
        outcome.output_path = writer.written_path;
    else
        outcome.reason = writer.failure;
    return outcome;
}

void record_outcome(scan_job::state& job, const std::string& path, const finish_outcome& outcome) {
    {
        const std::lock_guard<std::mutex> lock(job.outcomes_guard);
        job.outcomes[path] = outcome;
    }
    row_event event;
    event.what = row_event::step::finished;
    event.path = path;
    event.outcome = outcome;
    job.tell(event);
}

// The stop request is looked at only between entries: an output is written whole or not
// begun.
void finishing_worker(const job_range& range) {
    const auto& work = *static_cast<const finishing_job*>(range.table);
    scan_job::state& job = *range.job;
    dispose writer;  // one writer serves the whole group
    for (int32_t i = range.first; i <= range.last; ++i) {
        if (job.should_stop()) return;
        asynchronous();
        const auto& [path, entry] = *work.entries[static_cast<size_t>(i)];
        finish_outcome outcome;
        try {
            writer.pack = entry;
            const f_buffer* buffer = entry.buffer.get();
            writer.file_name = buffer && !buffer->released && buffer->name ? buffer->name : path;
            writer.save_folder = work.save_folder;
            writer.customize_folder = work.customize_folder;
            outcome = outcome_of(writer, writer.apply());
        } catch (const std::bad_alloc&) {
            outcome = {};
            outcome.reason = "out of memory";
        }
        record_outcome(job, path, outcome);
        job.count_item_done();
    }
}

}  // namespace

void scan_job::finishing(const result_map_type& results, const std::string& save_folder,
                         const std::string& customize_folder) {
    finishing_job work;
    work.save_folder = save_folder;
    work.customize_folder = customize_folder;
    work.entries.reserve(results.size());
    for (const auto& entry : results) work.entries.push_back(&entry);
    {
        const std::lock_guard<std::mutex> lock(state_->outcomes_guard);
        state_->outcomes.clear();
    }
    run_pipeline(*state_, static_cast<int32_t>(work.entries.size()), &work, finishing_worker);
}
