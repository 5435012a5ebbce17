#include "job.h"

#include <algorithm>
#include <cstdint>

#include "scanlib.h"
#include "unified_diff.h"

namespace {

// `path` below `folder`, without the folder and its "/".
std::string relative_to(const std::string& path, const std::string& folder) {
    if (folder == "/") return path.substr(1);
    return path.substr(folder.size() + 1);
}

// The engine keeps every matched file until the next job: a small one read whole onto the
// heap while its memory budget has room, any other one mapped. The files are therefore
// handed over in batches, each searched and finished before the next one is read, so that
// the memory and the mappings a job holds stay bounded. Where sizes were measured, a batch
// also holds at most 64 MiB of files.
constexpr uint64_t batch_bytes = 64ull << 20;
constexpr size_t batch_files = 4096;

struct batch_span {
    size_t first, count;
    uint64_t bytes_before;
};

std::vector<batch_span> cut_batches(const std::vector<input_file>& inputs) {
    std::vector<batch_span> batches;
    uint64_t bytes_before = 0, batch_size = 0;
    for (size_t k = 0; k < inputs.size(); ++k) {
        const bool full = !batches.empty() && (batches.back().count == batch_files ||
                                               batch_size + inputs[k].size > batch_bytes);
        if (batches.empty() || full) {
            batches.push_back({k, 0, bytes_before});
            batch_size = 0;
        }
        ++batches.back().count;
        batch_size += inputs[k].size;
        bytes_before += inputs[k].size;
    }
    return batches;
}

class job_runner {
public:
    job_runner(scan_job& job, const cli_request& request, progress_display& progress,
               const std::function<void(const file_report&)>& report)
        : job_(job), request_(request), progress_(progress), report_(report) {}

    void run_batch(const std::vector<input_file>& inputs, const batch_span& batch);
    job_summary summary;

private:
    file_report report_row(const _file_& row, const std::string& shown, const result_map_type& results,
                           const std::unordered_map<std::string, finish_outcome>& outcomes);

    file_report diff_row(file_report report, const std::string& path, const _pack& entry);

    scan_job& job_;
    const cli_request& request_;
    progress_display& progress_;
    const std::function<void(const file_report&)>& report_;
    do_file table_;
};

void job_runner::run_batch(const std::vector<input_file>& inputs, const batch_span& batch) {
    std::vector<_file_> rows(batch.count);
    std::vector<uint64_t> sizes(batch.count);
    for (size_t k = 0; k < batch.count; ++k) {
        rows[k].path = inputs[batch.first + k].full;
        rows[k].index = static_cast<int32_t>(k);
        rows[k].opts = request_.opts;
        rows[k].skip_binary = request_.walk.skip_binary && inputs[batch.first + k].walked;
        sizes[k] = inputs[batch.first + k].size;
    }

    table_.set_do_file(rows);
    // Which rows the search came to; each worker writes only its own rows' places.
    std::vector<char> searched(batch.count, 0);
    job_.set_sink([&](const row_event& event) {
        if (event.what == row_event::step::searched) searched[static_cast<size_t>(event.row)] = 1;
    });
    progress_.enter_phase("reading", sizes, batch.first, batch.bytes_before);
    job_.preparing(table_);
    job_.clear_export();
    if (!job_.stop_requested()) {
        progress_.enter_phase("searching", sizes, batch.first, batch.bytes_before);
        job_.searching(table_);
    }
    job_.set_sink({});
    result_map_type results;
    job_.filt_file(results);

    std::unordered_map<std::string, finish_outcome> outcomes;
    if (!request_.dry_run && !request_.diff && !results.empty() && !job_.stop_requested()) {
        std::vector<uint64_t> matched_sizes;
        for (size_t k = 0; k < batch.count; ++k)
            if (results.contains(rows[k].path)) matched_sizes.push_back(sizes[k]);
        progress_.enter_phase("writing", matched_sizes, batch.first, batch.bytes_before);
        job_.finishing(results, request_.save_folder, request_.customize_folder);
        outcomes = job_.finish_outcomes();
    }

    progress_.clear_line();
    for (size_t k = 0; k < batch.count; ++k) {
        if (!searched[k]) continue;
        if (row_peek(table_.files[k].reason) == reason_binary) {
            ++summary.files_left_out;
            continue;
        }
        ++summary.files_done;
        summary.bytes += static_cast<uint64_t>(std::max<file_offset>(row_peek(table_.files[k].length), 0));
        report_(report_row(table_.files[k], inputs[batch.first + k].shown, results, outcomes));
    }

    // Releases the file contents of this batch before the next one is read.
    job_.clear_export();
}

file_report job_runner::report_row(const _file_& row, const std::string& shown, const result_map_type& results,
                                   const std::unordered_map<std::string, finish_outcome>& outcomes) {
    file_report report{"FAIL", shown, "", {}, {}, {}};
    const auto result = results.find(row.path);
    if (row_peek(row.result) < 0 || result == results.end()) {
        report.detail = row_failure_text(row);
        if (report.detail.empty()) report.detail = skip_reason_text(reason_no_match);
        return report;
    }
    summary.any_matched = true;
    report.matched = true;
    if (request_.dry_run) {
        report.status = "OK";
        report.places = &result->second;
        return report;
    }
    if (request_.diff) return diff_row(report, row.path, result->second);
    const auto outcome = outcomes.find(row.path);
    if (outcome != outcomes.end() && outcome->second.written) {
        report.status = "Done";
        report.detail = outcome->second.output_path;
    } else {
        summary.any_output_failed = true;
        if (outcome == outcomes.end())
            report.detail = job_.stop_requested() ? "not written: stopped" : "not written";
        else
            report.detail = outcome->second.reason.empty() ? "not written" : outcome->second.reason;
    }
    return report;
}

file_report job_runner::diff_row(file_report report, const std::string& path, const _pack& entry) {
    const std::optional<std::string> output = preview_bytes(entry);
    if (!output) {
        summary.any_output_failed = true;
        report.detail = "no output";
        return report;
    }
    const std::string_view input(entry.buffer->data, static_cast<size_t>(entry.buffer->length));
    report.status = "OK";
    report.changes = unified_diff(input, *output, relative_to(path, request_.diff_root));
    return report;
}

}  // namespace

job_summary run_job(scan_job& job, const cli_request& request, const std::vector<input_file>& inputs,
                    progress_display& progress, const std::function<void(const file_report&)>& report) {
    set_write_allowances(request.allowances);
    job_runner runner(job, request, progress, report);
    // One file listed twice (two names of it, or one name in two batches) is done once.
    job.remember_files(true);
    for (const auto& batch : cut_batches(inputs)) {
        if (job.stop_requested()) break;
        runner.run_batch(inputs, batch);
    }
    job.remember_files(false);
    runner.summary.stopped = job.stop_requested();
    return runner.summary;
}
