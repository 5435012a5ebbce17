#include "job.h"

#include <algorithm>
#include <atomic>
#include <cstdint>
#include <thread>

#include "Output_preview.h"
#include "Places.h"
#include "Search_stream.h"
#include "Text_encoding.h"
#include "renames.h"
#include "scanlib.h"
#include "unified_diff.h"

namespace {

// `path` below `folder`, without the folder and its "/".
std::string relative_to(const std::string& path, const std::string& folder) {
    if (folder == "/") return path.substr(1);
    return path.substr(folder.size() + 1);
}

// The size the search measured (0 where it could not).
uint64_t measured_size(const _file_& row) {
    return static_cast<uint64_t>(std::max<file_offset>(row_peek(row.length), 0));
}

// The places each rule of a recipe took in `entry`, up to the last rule that took any.
std::vector<uint64_t> places_per_rule(const _pack& entry) {
    std::vector<uint64_t> places;
    for (const int32_t rule : entry.place_rules) {
        if (places.size() <= static_cast<size_t>(rule)) places.resize(static_cast<size_t>(rule) + 1);
        ++places[static_cast<size_t>(rule)];
    }
    return places;
}

// Matched files wait to be written in batches: few flushes to disk. A batch is written once
// it holds this many matched files, or half of what the search stream lets the job hold
// (files and bytes), so that the search can always go on while it is written.
constexpr size_t write_batch_files = 1024;
constexpr size_t pending_files_limit = search_stream::window / 2;
constexpr int64_t pending_held_limit = search_stream::held_limit / 2;

class job_runner {
public:
    job_runner(scan_job& job, const cli_request& request, progress_display& progress,
               const std::function<void(const file_report&)>& report)
        : job_(job), request_(request), progress_(progress), report_(report),
          writes_(!request.dry_run && !request.diff && !request.search) {}

    job_summary run(const input_source& inputs);

private:
    // On the walk's thread: one more file for the search.
    void hand_to_search(input_file&& file);
    void take_searched(streamed_file file);
    // Writes the matched files waiting, then reports every waiting file in order.
    void write_and_report();
    // A filter's matched input, written to its output stream as it is made.
    std::unordered_map<std::string, finish_outcome> write_to_stream(const result_map_type& batch);

    // `shown` moves into the report: the file is done with once reported. `rule_places`
    // are the places of each rule of a recipe, counted before the entry went to be written.
    file_report report_row(const _file_& row, std::string shown, const _pack* entry,
                           const finish_outcome* outcome, std::vector<uint64_t> rule_places);
    file_report diff_row(file_report report, const std::string& path, const _pack& entry);

    scan_job& job_;
    const cli_request& request_;
    progress_display& progress_;
    const std::function<void(const file_report&)>& report_;
    const bool writes_;
    search_stream* stream_ = nullptr;
    job_summary summary_;

    size_t handed_over_ = 0;  // the walk's thread only

    // Searched files waiting for their reports (and for their batch to be written).
    std::vector<streamed_file> pending_;
    size_t pending_matched_ = 0;
    int64_t pending_held_ = 0;
};

job_summary job_runner::run(const input_source& inputs) {
    // A list of matching files needs no places and no bytes. A search keeps no file it
    // takes up open; it shows the lines of a matched file from the bytes it was searched
    // in, and reads again only a file too large to be read whole (which the search maps).
    // A job that writes each file in one go has its places applied as they are found, and
    // a dry run that lists them finds them again as it prints them: a file's millions of
    // places are never held.
    const bool list_only = request_.dry_run && !request_.json && request_.files_with_matches;
    const bool places_streamed = writes_ || request_.dry_run;
    const stream_entries entries = request_.search   ? stream_entries::places_and_read_bytes
                                   : list_only       ? stream_entries::places_only
                                   : places_streamed ? stream_entries::bytes_for_writer
                                                     : stream_entries::with_bytes;
    search_stream stream(job_, request_.opts, request_.threads, entries);
    if (request_.rules.rules) stream.use_rules(request_.rules);
    stream_ = &stream;
    std::atomic<bool> walk_stop{false};
    walk_result walked;
    std::thread walker([&] {
        walk_hooks hooks;
        hooks.stop = &walk_stop;
        hooks.take = [this](input_file&& file) { hand_to_search(std::move(file)); };
        walked = inputs(hooks);
        stream.close();
    });
    // The files come back in the order they were handed over, while the walk goes on;
    // after a stop, once the files in hand are done.
    while (std::optional<streamed_file> file = stream.next()) take_searched(std::move(*file));
    write_and_report();
    walk_stop.store(true);  // after a stop the walk is still going
    walker.join();

    summary_.files_listed = handed_over_;
    summary_.walked = std::move(walked);
    summary_.stopped = job_.stop_requested();
    return std::move(summary_);
}

void job_runner::hand_to_search(input_file&& file) {
    ++handed_over_;
    progress_.file_listed(file.size);
    const bool skip_binary = request_.walk.skip_binary && file.walked;
    stream_->add(std::move(file), skip_binary);
}

void job_runner::take_searched(streamed_file file) {
    if (row_peek(file.row.reason) == reason_binary) {
        ++summary_.files_left_out;
        progress_.file_done(measured_size(file.row));
        stream_->done_with(file);
        return;
    }
    if (writes_ && file.entry) ++pending_matched_;
    pending_held_ += file.held;
    pending_.push_back(std::move(file));
    // Without a match waiting to be written, every waiting file is reported at once.
    if (pending_matched_ == 0 || pending_matched_ >= write_batch_files || pending_.size() >= pending_files_limit ||
        pending_held_ >= pending_held_limit)
        write_and_report();
}

void job_runner::write_and_report() {
    std::unordered_map<std::string, finish_outcome> outcomes;
    // The entries move to the batch; the optional in each file stays set, saying it matched.
    result_map_type batch;
    std::vector<std::vector<uint64_t>> rule_places;
    for (const streamed_file& waiting : pending_)
        rule_places.push_back(waiting.entry ? places_per_rule(*waiting.entry) : std::vector<uint64_t>{});
    if (pending_matched_ > 0 && !job_.stop_requested()) {
        for (streamed_file& waiting : pending_)
            if (waiting.entry) batch.emplace(waiting.row.path, std::move(*waiting.entry));
        progress_.enter_phase("writing");
        if (request_.filter_output) {
            outcomes = write_to_stream(batch);
        } else {
            job_.finishing(batch, std::string(save_folder_word(request_.save_folder)), request_.customize_folder);
            outcomes = job_.finish_outcomes();
        }
        progress_.enter_phase("searching");
    }

    progress_.clear_line();
    for (size_t k = 0; k < pending_.size(); ++k) {
        streamed_file& waiting = pending_[k];
        const _file_& row = waiting.row;
        ++summary_.files_done;
        summary_.bytes += measured_size(row);
        const auto outcome = outcomes.find(row.path);
        report_(report_row(row, std::move(waiting.shown), waiting.entry ? &*waiting.entry : nullptr,
                           outcome == outcomes.end() ? nullptr : &outcome->second, std::move(rule_places[k])));
        progress_.file_done(measured_size(row));
        stream_->done_with(waiting);
    }
    pending_.clear();
    pending_matched_ = 0;
    pending_held_ = 0;
}

std::unordered_map<std::string, finish_outcome> job_runner::write_to_stream(const result_map_type& batch) {
    std::unordered_map<std::string, finish_outcome> outcomes;
    for (const auto& [path, entry] : batch) {
        finish_outcome& outcome = outcomes[path];
        outcome.written = preview_output(entry, [this](const char* bytes, size_t count) {
            return std::fwrite(bytes, 1, count, request_.filter_output) == count;
        });
        if (outcome.written) outcome.output_path = "-";
        else outcome.reason = "cannot write the output";
    }
    return outcomes;
}

file_report job_runner::report_row(const _file_& row, std::string shown, const _pack* entry,
                                   const finish_outcome* outcome, std::vector<uint64_t> rule_places) {
    if (row_peek(row.result) < 0 || !entry) return unmatched_report(row, std::move(shown));
    file_report report{"FAIL", std::move(shown), "", {}, {}, {}, row.path, 0, reason_none, row.encoding};
    summary_.any_matched = true;
    report.matched = true;
    report.mixed_case_left = entry->mixed_case_left;
    report.rule_places = std::move(rule_places);
    if (request_.dry_run || request_.search) {
        report.status = "OK";
        report.places = entry;
        return report;
    }
    if (request_.diff) return diff_row(report, row.path, *entry);
    report = written_report(std::move(report), outcome, job_.stop_requested());
    if (report.status != "Done") summary_.any_output_failed = true;
    return report;
}

file_report job_runner::diff_row(file_report report, const std::string& path, const _pack& entry) {
    const std::optional<std::string> output = preview_bytes(entry);
    if (!output) {
        summary_.any_output_failed = true;
        report.detail = "no output";
        return report;
    }
    const std::string_view input(entry.buffer->data, static_cast<size_t>(entry.buffer->length));
    report.status = "OK";
    for_each_place(entry, [&report](const place_triple&) { ++report.place_count; });
    const std::string old_path = relative_to(path, request_.diff_root);
    const std::string* moved = request_.renames ? request_.renames->moved_to(path) : nullptr;
    const std::string new_path = moved ? relative_to(*moved, request_.diff_root) : old_path;
    // Decoded text is shown for reading; a file that moves gets git's rename lines so that
    // git apply moves it.
    if (text_encoding_decodes(entry.encoding))
        report.changes = unified_diff(text_as_utf8(input, entry.encoding), text_as_utf8(*output, entry.encoding),
                                      old_path, new_path, 3, entry.encoding);
    else
        report.changes = moved ? rename_diff(input, *output, old_path, new_path) : unified_diff(input, *output, old_path);
    return report;
}

}  // namespace

job_summary run_job(scan_job& job, const cli_request& request, const input_source& inputs,
                    progress_display& progress, const std::function<void(const file_report&)>& report) {
    job.set_write_allowances(request.allowances);
    job_runner runner(job, request, progress, report);
    return runner.run(inputs);
}

file_report unmatched_report(const _file_& row, std::string shown) {
    file_report report{"FAIL", std::move(shown), "", {}, {}, {}, row.path};
    report.encoding = row.encoding;
    report.reason = row_peek(row.reason);
    // An empty file has nothing to match: it is no failure.
    if (report.reason == reason_none || report.reason == reason_empty) report.reason = reason_no_match;
    report.detail = report.reason == reason_no_match ? skip_reason_text(reason_no_match) : row_failure_text(row);
    return report;
}

file_report written_report(file_report report, const finish_outcome* outcome, bool stopped) {
    if (outcome && outcome->written) {
        report.status = "Done";
        report.detail = outcome->output_path;
    } else if (!outcome) {
        report.detail = stopped ? "not written: stopped" : "not written";
    } else {
        report.detail = outcome->reason.empty() ? "not written" : outcome->reason;
    }
    return report;
}

input_source listed_inputs(walk_result listed) {
    auto held = std::make_shared<walk_result>(std::move(listed));
    return [held](const walk_hooks& hooks) {
        walk_result rest = std::move(*held);
        for (input_file& file : rest.files) {
            if (hooks.stop && hooks.stop->load()) break;
            hooks.take(std::move(file));
        }
        rest.files.clear();
        return rest;
    };
}
