// The finishing step: every result entry is written by the writer, and each entry's
// outcome is kept for the host and told to the job's sink.
#include <sys/resource.h>

#include <algorithm>
#include <mutex>
#include <thread>
#include <new>
#include <vector>

#include "Asearch.h"
#include "File_dispose.h"
#include "File_dispose_parts.h"
#include "Pipeline.h"
#include "Undo_journal.h"

namespace {

// What one finishing call works on: the entries of the host's map and the job-wide choice
// of where the output goes.
struct finishing_job {
    std::vector<const result_map_type::value_type*> entries;
    std::string save_folder;
    std::string customize_folder;
};

// A batch of staged outputs is flushed once it holds this many files or bytes: few
// flushes, while open descriptors (two per staged file) and unflushed bytes stay bounded.
constexpr size_t batch_files = 128;
constexpr int64_t batch_bytes = 64ll << 20;

// Groups large enough to fill a batch, yet at least two per core, so that the writers of
// every core stay busy to the end.
int32_t finishing_group_size(size_t entries) {
    const size_t cores = std::max(1u, std::thread::hardware_concurrency());
    return static_cast<int32_t>(std::clamp<size_t>(entries / (2 * cores), 10, batch_files));
}

// Batches keep many files open at once: the soft limit on open descriptors is raised to the
// hard one, once.
void raise_open_file_limit() {
    static std::once_flag raised;
    std::call_once(raised, [] {
        struct rlimit limit {};
        if (::getrlimit(RLIMIT_NOFILE, &limit) != 0 || limit.rlim_cur >= limit.rlim_max) return;
        limit.rlim_cur = limit.rlim_max;
        ::setrlimit(RLIMIT_NOFILE, &limit);
    });
}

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


// The outputs of one group, written to temporary files, made durable together and then put
// in place one by one. The stop request is looked at only between entries: an output is
// renamed whole or not at all, and a staged one that a stop leaves behind is removed.
class finishing_batch {
public:
    explicit finishing_batch(scan_job::state& job) : job_(job) {}

    void stage(const std::string& path, dispose writer) {
        const int32_t staged = writer.stage();
        if (staged != 1) return finish(path, outcome_of(writer, staged));
        // An overwrite goes ahead only once the old bytes are in the journal.
        int64_t kept_as = -1;
        if (job_.journal && writer.staged()->old_file()) {
            finish_outcome refused;
            refused.reason = job_.journal->keep(*writer.staged(), kept_as);
            if (!refused.reason.empty()) return finish(path, refused);
        }
        bytes_ += writer.pack.buffer->length;
        writers_.push_back({&path, std::move(writer), kept_as});
    }

    bool full() const { return writers_.size() >= batch_files || bytes_ >= batch_bytes; }

    // Makes the staged outputs durable, then renames each.
    void flush() {
        if (writers_.empty()) return;
        std::vector<const file_replacement*> files;
        for (const auto& entry : writers_) files.push_back(entry.writer.staged());
        // The journal's copies are durable with the batch, before any file is replaced.
        const bool durable = !job_.should_stop() && make_durable(files) &&
                             (!job_.journal || job_.journal->make_durable());
        for (auto& [path, writer, kept_as] : writers_) {
            if (job_.should_stop()) {
                note_in_journal(kept_as, false);
                continue;
            }
            finish_outcome outcome;
            if (durable) {
                outcome = outcome_of(writer, writer.commit());
            } else {
                outcome.reason = "cannot write";
            }
            note_in_journal(kept_as, outcome.written || outcome.reason == "changed while replacing");
            finish(*path, outcome);
        }
        if (job_.journal) job_.journal->write_held_back();  // the batch's marks, in one piece
        writers_.clear();
        bytes_ = 0;
    }

private:
    struct staged_writer {
        const std::string* path;
        dispose writer;
        int64_t kept_as;  // the journal's entry for the old bytes, or -1
    };

    void note_in_journal(int64_t kept_as, bool replaced) {
        if (kept_as >= 0) job_.journal->mark(kept_as, replaced);
    }

    void finish(const std::string& path, const finish_outcome& outcome) {
        record_outcome(job_, path, outcome);
        job_.count_item_done();
    }

    scan_job::state& job_;
    std::vector<staged_writer> writers_;
    int64_t bytes_ = 0;
};

void finishing_worker(const job_range& range) {
    const auto& work = *static_cast<const finishing_job*>(range.table);
    scan_job::state& job = *range.job;
    finishing_batch batch(job);
    for (int32_t i = range.first; i <= range.last; ++i) {
        if (job.should_stop()) break;
        asynchronous();
        const auto& [path, entry] = *work.entries[static_cast<size_t>(i)];
        try {
            dispose writer;
            writer.pack = entry;
            const f_buffer* buffer = entry.buffer.get();
            writer.file_name = buffer && !buffer->released && buffer->name ? buffer->name : path;
            writer.save_folder = work.save_folder;
            writer.customize_folder = work.customize_folder;
            writer.digest_output = job.journal != nullptr;
            batch.stage(path, std::move(writer));
        } catch (const std::bad_alloc&) {
            finish_outcome outcome;
            outcome.reason = "out of memory";
            record_outcome(job, path, outcome);
            job.count_item_done();
        }
        if (batch.full()) batch.flush();
    }
    batch.flush();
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
    raise_open_file_limit();
    run_pipeline(*state_, static_cast<int32_t>(work.entries.size()), &work, finishing_worker, 0,
                 finishing_group_size(work.entries.size()));
}
