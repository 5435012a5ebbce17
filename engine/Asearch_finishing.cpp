// The finishing step: every result entry is written by the writer, and each entry's
// outcome is kept for the host.
#include <mutex>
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

// Groups may run at the same time, so the outcomes are guarded.
std::mutex outcomes_guard;
std::unordered_map<std::string, finish_outcome> last_outcomes;

void record_outcome(const std::string& path, const dispose& writer, int32_t written) {
    finish_outcome outcome;
    outcome.written = written == 1;
    if (outcome.written)
        outcome.output_path = writer.written_path;
    else
        outcome.reason = writer.failure;
    const std::lock_guard<std::mutex> lock(outcomes_guard);
    last_outcomes[path] = std::move(outcome);
}

void finishing_worker(const job_range& range) {
    const auto& job = *static_cast<const finishing_job*>(range.table);
    dispose writer;  // one writer serves the whole group
    for (int32_t i = range.first; i <= range.last; ++i) {
        asynchronous();
        const auto& [path, entry] = *job.entries[static_cast<size_t>(i)];
        writer.pack = entry;
        const f_buffer* buffer = entry.buffer.get();
        writer.file_name = buffer && !buffer->released && buffer->name ? buffer->name : path;
        writer.save_folder = job.save_folder;
        writer.customize_folder = job.customize_folder;
        record_outcome(path, writer, writer.apply());
        count_item_done();
    }
}

}  // namespace

void finishing(const result_map_type& results, const std::string& save_folder,
               const std::string& customize_folder) {
    finishing_job job;
    job.save_folder = save_folder;
    job.customize_folder = customize_folder;
    job.entries.reserve(results.size());
    for (const auto& entry : results) job.entries.push_back(&entry);
    {
        const std::lock_guard<std::mutex> lock(outcomes_guard);
        last_outcomes.clear();
    }
    run_pipeline(static_cast<int32_t>(job.entries.size()), &job, finishing_worker);
}

std::unordered_map<std::string, finish_outcome> finish_outcomes() {
    const std::lock_guard<std::mutex> lock(outcomes_guard);
    return last_outcomes;
}
