// The job object's own members, and the engine's plain exports as calls on the default job.
#include "Scan_job.h"

#include "Asearch.h"
#include "File_aux.h"
#include "job/default_job.h"
#include "File_dispose.h"
#include "job/scan_job_state.h"
#include "search/file_search.h"
#include "Undo_journal.h"

// request_stop does nothing but store to this flag, and it may be called from a signal handler, so
// the build stops wherever such a store could need a lock.
static_assert(std::atomic<bool>::is_always_lock_free, "request_stop must be safe in a signal handler");

scan_job::scan_job() : state_(std::make_unique<state>()) {}
scan_job::state& engine_side(scan_job& job) { return *job.state_; }
// Destroying a job destroys every result buffer it still holds, through clear_export.
scan_job::~scan_job() { clear_export(); }

void scan_job::filt_file(result_map_type& out) {
    // When `out` is the job's own map there is nothing to copy, and copying it under its own lock
    // would read and write one map at once.
    if (&out == &state_->results) return;
    const std::lock_guard<std::mutex> lock(state_->results_guard);
    out = state_->results;
}

void scan_job::clear_export() {
    const std::lock_guard<std::mutex> lock(state_->results_guard);
    // Each entry's buffer is handed to f_destroy before its pointer is reset, and only then is the
    // map emptied.
    for (auto& [path, pack] : state_->results) {
        f_destroy(pack.buffer.get());
        pack.buffer.reset();
    }
    state_->results.clear();
}

// This is the map itself, not a copy, and no lock is held while the caller uses it.
result_map_type& scan_job::results() { return state_->results; }

// The copy is taken under the lock because finishing rounds on other threads keep adding outcomes
// while it runs.
std::unordered_map<std::string, finish_outcome> scan_job::finish_outcomes() const {
    const std::lock_guard<std::mutex> lock(state_->outcomes_guard);
    return state_->outcomes;
}

void scan_job::request_stop() noexcept { state_->stop.store(true, std::memory_order_relaxed); }
void scan_job::clear_stop() noexcept { state_->stop.store(false, std::memory_order_relaxed); }
bool scan_job::stop_requested() const noexcept { return state_->stop.load(std::memory_order_relaxed); }
// This is true only when a worker saw the stop request through should_stop; run_pipeline clears it
// at the start of each call.
bool scan_job::stopped() const noexcept { return state_->cut_short.load(); }

void scan_job::set_sink(row_sink sink) { state_->sink = std::move(sink); }

void scan_job::set_undo_journal(std::shared_ptr<undo_journal> journal) { state_->journal = std::move(journal); }
void scan_job::set_write_allowances(const write_allowances& allowances) {
    state_->allow_force = allowances.force;
    state_->allow_break_links = allowances.break_links;
}

write_allowances scan_job::allowances() const { return state_->allowances(); }

void scan_job::set_mirror_base(std::string folder) { state_->mirror_base = std::move(folder); }

void scan_job::remember_files(bool on) {
    state_->remember_files = on;
    // With remembering off, mark_same_files also clears these paths at every call, so a file
    // counts as a duplicate only against paths from the same call.
    if (!on) state_->first_paths.clear();
}

int32_t scan_job::items_done() const { return state_->items_done.load(std::memory_order_relaxed); }

// Built on first use; at exit its destructor releases any results still held.
scan_job& default_job() {
    static scan_job job;
    return job;
}

void preparing(do_file& table) { default_job().preparing(table); }
void searching(do_file& table) { default_job().searching(table); }
void finishing(const result_map_type& results, const std::string& save_folder,
               const std::string& customize_folder) {
    default_job().finishing(results, save_folder, customize_folder);
}
void filt_file(result_map_type& out) { default_job().filt_file(out); }
void _clear_export() { default_job().clear_export(); }
std::unordered_map<std::string, finish_outcome> finish_outcomes() { return default_job().finish_outcomes(); }
void set_write_allowances(const write_allowances& allowances) { default_job().set_write_allowances(allowances); }
write_allowances get_write_allowances() { return default_job().allowances(); }
