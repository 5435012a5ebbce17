// The finishing step: every result entry is written by the writer, and each entry's
// outcome is kept for the host and told to the job's sink.
#include <sys/resource.h>

#include <algorithm>
#include <functional>
#include <mutex>
#include <new>
#include <thread>
#include <vector>

#include "Asearch.h"
#include "write/dispose.h"
#include "replace/file_replacement.h"
#include "write/staged_output.h"
#include "job/pipeline.h"
#include "undo/journal_state.h"

namespace {

// What one finishing call works on: the entries of the host's map and the job-wide choice
// of where the output goes.
struct finishing_job {
    std::vector<const result_map_type::value_type*> entries;
    std::string save_folder;
    std::string customize_folder;
};

// Outputs are written in rounds. A round holds at most this many files and input bytes,
// so that open descriptors and unflushed bytes stay bounded, while one flush serves many
// files.
constexpr int32_t round_files = 256;
constexpr int64_t round_bytes = 128ll << 20;

// Rounds keep many files open at once: the soft limit on open descriptors is raised to the
// hard one, once. A staged overwrite holds three (the new file, the old one, its copy in
// the journal), and the search may hold a quarter of the limit: a round takes at most an
// eighth of it.
int32_t files_per_round() {
    static const int32_t files = [] {
        struct rlimit limit {};
        if (::getrlimit(RLIMIT_NOFILE, &limit) != 0) return int32_t{16};
        if (limit.rlim_cur < limit.rlim_max) {
            limit.rlim_cur = limit.rlim_max;
            if (::setrlimit(RLIMIT_NOFILE, &limit) != 0) ::getrlimit(RLIMIT_NOFILE, &limit);
        }
        const rlim_t eighth = limit.rlim_cur == RLIM_INFINITY ? rlim_t{round_files} : limit.rlim_cur / 8;
        return static_cast<int32_t>(std::clamp<rlim_t>(eighth, 16, round_files));
    }();
    return files;
}

// Runs body(k) for every k below `count`, on the calling thread and one helper per further
// core.
void on_every_core(size_t count, const std::function<void(size_t)>& body) {
    for_each_on_threads(count, std::max(1u, std::thread::hardware_concurrency()), body);
}

finish_outcome failed_outcome(write_failure why) {
    finish_outcome outcome;
    outcome.code = why;
    outcome.reason = failure_text(why);
    return outcome;
}

finish_outcome outcome_of(const dispose& writer, int32_t written) {
    if (written != 1) return failed_outcome(writer.failure_code);
    finish_outcome outcome;
    outcome.written = true;
    outcome.output_path = writer.written_path;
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


// One round of outputs: each is written to a temporary file (on every core), all are made
// durable together, the undo journal's copies and lines included, and only then is each
// put in place (on every core). The stop request is looked
// at for each entry: an output is renamed whole or not at all, and a staged one that a stop
// leaves behind is removed.
class finishing_round {
public:
    finishing_round(scan_job::state& job, const finishing_job& work, int32_t first, int32_t last)
        : job_(job), work_(work), first_(first), slots_(static_cast<size_t>(last - first + 1)) {}

    void run() {
        on_every_core(slots_.size(), [this](size_t k) { stage(k); });
        std::vector<const file_replacement*> files;
        for (slot& one : slots_)
            if (one.staged) files.push_back(staged_output(one.writer));
        if (files.empty()) return;
        // The journal's copies and lines are made durable with the new files, before any
        // file is replaced.
        const bool durable = !job_.should_stop() &&
                             (job_.journal ? journal_side(*job_.journal).make_durable(files) : make_durable(files));
        on_every_core(slots_.size(), [this, durable](size_t k) { commit(k, durable); });
        if (job_.journal) journal_side(*job_.journal).write_held_back();  // the round's marks, in one piece
    }

private:
    struct slot {
        dispose writer;
        int64_t kept_as = -1;  // the journal's entry for the old bytes, or -1
        bool staged = false;
    };

    void stage(size_t k) {
        if (job_.should_stop()) return;
        asynchronous();
        const auto& [path, entry] = *work_.entries[static_cast<size_t>(first_) + k];
        slot& one = slots_[k];
        try {
            dispose& writer = one.writer;
            writer.pack = entry;
            const f_buffer* buffer = entry.buffer.get();
            writer.file_name = buffer && !buffer->released && buffer->name ? buffer->name : path;
            writer.save_folder = work_.save_folder;
            writer.customize_folder = work_.customize_folder;
            writer.mirror_base = job_.mirror_base;
            writer.digest_output = job_.journal != nullptr;
            writer.allowances = job_.allowances();
            const int32_t staged = writer.stage();
            if (staged != 1) return finish(path, outcome_of(writer, staged));
            // An overwrite goes ahead only once the old bytes are in the journal.
            if (job_.journal && staged_output(writer)->old_file()) {
                const write_failure refused = journal_side(*job_.journal).keep(*staged_output(writer), one.kept_as);
                if (refused != write_failure::none) return finish(path, failed_outcome(refused));
            }
            one.staged = true;
        } catch (const std::bad_alloc&) {
            one = slot{};
            finish(path, failed_outcome(write_failure::out_of_memory));
        }
    }

    void commit(size_t k, bool durable) {
        slot& one = slots_[k];
        if (!one.staged) return;
        if (job_.should_stop()) return note_in_journal(one.kept_as, false);
        const finish_outcome outcome =
            durable ? outcome_of(one.writer, one.writer.commit()) : failed_outcome(write_failure::cannot_write);
        note_in_journal(one.kept_as, outcome.written || output_in_place(outcome.code));
        finish(work_.entries[static_cast<size_t>(first_) + k]->first, outcome);
    }

    void note_in_journal(int64_t kept_as, bool replaced) {
        if (kept_as >= 0) journal_side(*job_.journal).mark(kept_as, replaced);
    }

    void finish(const std::string& path, const finish_outcome& outcome) {
        record_outcome(job_, path, outcome);
        job_.count_item_done();
    }

    scan_job::state& job_;
    const finishing_job& work_;
    const int32_t first_;
    std::vector<slot> slots_;
};

int64_t input_bytes(const _pack& entry) {
    const f_buffer* buffer = entry.buffer.get();
    return buffer && !buffer->released ? std::max<int64_t>(buffer->length, 0) : 0;
}

// One group of the pipeline: its entries in rounds, cut where the input bytes grow too many.
void finishing_worker(const job_range& range) {
    const auto& work = *static_cast<const finishing_job*>(range.table);
    scan_job::state& job = *range.job;
    for (int32_t first = range.first; first <= range.last && !job.should_stop();) {
        int32_t last = first;
        int64_t bytes = input_bytes(work.entries[static_cast<size_t>(first)]->second);
        while (last < range.last) {
            const int64_t more = input_bytes(work.entries[static_cast<size_t>(last) + 1]->second);
            if (bytes + more > round_bytes) break;
            bytes += more;
            ++last;
        }
        finishing_round(job, work, first, last).run();
        first = last + 1;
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
    // One group at a time: each round uses every core itself.
    run_pipeline(*state_, static_cast<int32_t>(work.entries.size()), &work, finishing_worker, 1, files_per_round());
}
