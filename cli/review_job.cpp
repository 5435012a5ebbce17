/*
 * Runs a review while the search is still going: one thread walks the inputs into a search stream,
 * a second turns each searched file into an entry for the review inbox, and the calling thread
 * runs the review session on the terminal. When the session ends, the search is stopped and
 * drained and both threads are joined. Only then are the accepted changes handed to the job's
 * finishing, and every file is reported in search order. search_again reuses the same conversion
 * on a one-thread stream of its own to rebuild one file's record.
 */
#include "review_job.h"

#include <algorithm>
#include <thread>

#include "Search_stream.h"
#include "review_session.h"

namespace {

// A searched file as the review takes it. A matched file's entry moves into its record
// (the stream no longer counts it: the review holds every matched file to the end).
searched_entry review_entry(streamed_file& file) {
    searched_entry entry;
    // A negative result or a missing entry both count as unmatched; the source is emptied because
    // report_in_order fills a source only for matched files.
    if (row_peek(file.row.result) < 0 || !file.entry) {
        entry.report = unmatched_report(file.row, std::move(file.shown));
        entry.report.source = {};
        return entry;
    }
    review_file record{std::move(file.shown), file.row.path, std::move(*file.entry), {}};
    record.changes = changes_of(record.entry);
    // This report is only a starting point: report_in_order later sets OK on it or passes it to
    // written_report.
    entry.report = {"FAIL", record.shown, "", true, nullptr, {}, {}};
    entry.file = std::move(record);
    return entry;
}

// Writes the accepted changes of every matched entry; returns what finishing did.
std::unordered_map<std::string, finish_outcome> write_accepted(scan_job& job, const cli_request& request,
                                                               review_session& session) {
    result_map_type batch;
    for (auto& [file, accepted] : session.accepted_files()) {
        std::vector<file_offset> begins;
        for (size_t k : accepted) begins.push_back(file->changes[k].old_begin);
        // The offsets of the accepted changes reach keep_only in ascending order, whatever order
        // the positions came in.
        std::sort(begins.begin(), begins.end());
        keep_only(file->entry, begins);
        batch.emplace(file->path, std::move(file->entry));
    }
    // With nothing accepted, the job's finishing is never called and the outcome map is empty.
    if (batch.empty()) return {};
    job.finishing(batch, std::string(save_folder_word(request.save_folder)), request.customize_folder);
    return job.finish_outcomes();
}

// Reports every file searched, in order: a matched one as written, refused, or left as it
// was (nothing of it accepted, or nothing written at all).
void report_in_order(review_session& session, const std::unordered_map<std::string, finish_outcome>& outcomes,
                     bool written, job_summary& summary, const std::function<void(const file_report&)>& report) {
    for (searched_entry& entry : session.entries()) {
        ++summary.files_done;
        if (entry.file) {
            summary.any_matched = true;
            const auto outcome = outcomes.find(entry.file->path);
            entry.report.source = entry.file->path;
            // A matched file missing from the outcomes had nothing written, either because none of
            // its changes was accepted or because the review ended without writing.
            if (outcome == outcomes.end()) {
                entry.report.status = "OK";
                entry.report.detail = written ? "no change accepted" : "not written";
            } else {
                entry.report = written_report(std::move(entry.report), &outcome->second, false);
                if (entry.report.status != "Done") summary.any_output_failed = true;
            }
        }
        report(entry.report);
    }
}

}  // namespace

job_summary run_review(scan_job& job, const cli_request& request, const input_source& inputs,
                       const std::function<void(const file_report&)>& report, const std::atomic<int>& stop_signal) {
    set_write_allowances(request.allowances);
    job_summary summary;
    review_inbox inbox;
    std::atomic<bool> walk_stop{false};
    walk_result walked;
    size_t left_out = 0;
    std::atomic<uint64_t> bytes{0};
    {
        search_stream stream(job, request.opts, request.threads, stream_entries::with_bytes);
        std::thread walker([&] {
            walk_hooks hooks;
            hooks.stop = &walk_stop;
            hooks.take = [&](input_file&& file) {
                ++summary.files_listed;
                // Only files found by walking may be skipped as binary; a file named directly is
                // added without the skip.
                const bool skip_binary = request.walk.skip_binary && file.walked;
                stream.add(std::move(file), skip_binary);
            };
            walked = inputs(hooks);
            stream.close();
        });
        std::thread searcher([&] {
            while (std::optional<streamed_file> file = stream.next()) {
                bytes += static_cast<uint64_t>(std::max<file_offset>(row_peek(file->row.length), 0));
                // Files skipped as binary are only counted and never reach the review.
                if (row_peek(file->row.reason) == reason_binary) ++left_out;
                else inbox.put(review_entry(*file));
                stream.done_with(*file);
            }
            inbox.close();
        });

        review_session session(request, inbox, stop_signal);
        review_ending ending = review_ending::interrupted;
        {
            const auto terminal = open_review_terminal();
            ending = session.run(*terminal);
        }
        // A review ended before the search did stops the search: what it finds later was
        // never seen, so it is never written.
        if (stop_signal.load() == 0) job.request_stop();
        walk_stop.store(true);
        // take_rest keeps taking entries until the searcher closes the inbox, so the joins below
        // return and every searched file still gets reported.
        session.take_rest();
        searcher.join();
        walker.join();
        // The stop is lifted before write_accepted hands the batch to this same job; after a
        // Ctrl-C it stays set.
        if (stop_signal.load() == 0) job.clear_stop();

        summary.walked = std::move(walked);
        summary.files_left_out = left_out;
        summary.bytes = bytes.load();
        // On interrupt the summary keeps its counts, but no file is reported and nothing is
        // written.
        if (ending == review_ending::interrupted) {
            summary.stopped = true;
            return summary;
        }
        const auto outcomes = ending == review_ending::write ? write_accepted(job, request, session)
                                                              : std::unordered_map<std::string, finish_outcome>{};
        report_in_order(session, outcomes, ending == review_ending::write, summary, report);
    }
    return summary;
}

std::optional<review_file> search_again(const cli_request& request, const review_file& file) {
    scan_job job;
    search_stream stream(job, request.opts, 1, stream_entries::with_bytes);
    stream.add(file.path, file.shown);
    stream.close();
    std::optional<review_file> found;
    if (std::optional<streamed_file> searched = stream.next()) {
        searched_entry entry = review_entry(*searched);
        stream.done_with(*searched);
        // Only a matched file yields a record, so an unmatched result leaves the optional empty.
        found = std::move(entry.file);
    }
    return found;
}
