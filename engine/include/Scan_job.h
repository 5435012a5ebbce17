// One engine job: the state the pipeline calls work on, a stop request that the calls
// honour between files, and a sink that hears about every row as soon as it is done.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <unordered_map>

#include "file_row.h"
#include "pack.h"
#include "scanlib_export.h"
#include "write_failure.h"

class do_file;
class undo_journal;
struct write_allowances;

// What a finishing call did with one entry.
struct finish_outcome {
    bool written = false;
    std::string output_path;  // the file written, when written
    std::string reason;       // why nothing was written, when not
    write_failure code = write_failure::none;  // that reason's code
};

// What the engine tells the host about one row the moment it is done with it.
struct row_event {
    enum class step { prepared, searched, finished };
    step what = step::prepared;
    int32_t row = -1;      // the row's position in the table; -1 for a finished entry
    std::string path;
    file_offset length = -1;  // prepared: the measured length
    int32_t result = -1;   // searched: 1 matched, -1 not
    std::string failure;   // searched: why it did not match ("" when it matched)
    int32_t reason = reason_none;  // searched: that reason's code (skip_reason)
    finish_outcome outcome;  // finished
};

// Called on the engine's worker threads, possibly several at once. It may call
// request_stop() on the job but no pipeline call.
using row_sink = std::function<void(const row_event&)>;

class SCANLIB_API scan_job final {
public:
    scan_job();
    ~scan_job();
    scan_job(const scan_job&) = delete;
    scan_job& operator=(const scan_job&) = delete;

    // ---- The pipeline calls (each returns once every worker has ended) ----------------

    // Opens, measures and classifies every row.
    void preparing(do_file& table);
    // Searches every measured row within the memory budget.
    void searching(do_file& table);
    // Applies every entry's operation and writes its output; see finish_outcomes().
    void finishing(const result_map_type& results, const std::string& save_folder,
                   const std::string& customize_folder);

    // Copies the result map into `out` (nothing when `out` is the job's own map).
    void filt_file(result_map_type& out);
    // Releases every result's file buffer and empties the result map.
    void clear_export();
    // The job's own result map, which searching fills.
    result_map_type& results();
    // Outcomes of the last finishing call, keyed by the entry's path.
    std::unordered_map<std::string, finish_outcome> finish_outcomes() const;

    // ---- Stopping ----------------------------------------------------------------------

    // Asks the running call (and every later one, until clear_stop) to end after the
    // file each worker has in hand. Only stores to a lock-free atomic, so a signal
    // handler may call it.
    void request_stop() noexcept;
    void clear_stop() noexcept;
    bool stop_requested() const noexcept;
    // Whether the last pipeline call left rows or entries out because of a stop.
    bool stopped() const noexcept;

    // ---- Reporting ----------------------------------------------------------------------

    // Registers (or, with an empty function, removes) the sink. Set it between calls.
    void set_sink(row_sink sink);
    // While on, a file already prepared by an earlier call of this job counts as the
    // same file when a later call lists it again (a host that cuts one job into batches
    // turns it on); while off, each preparing call starts afresh.
    void remember_files(bool on);

    // With a journal, finishing keeps the old bytes of every file it overwrites there
    // before replacing it (a file whose bytes cannot be kept is not replaced); without
    // one (the start), nothing is kept. Set it between calls.
    void set_undo_journal(std::shared_ptr<undo_journal> journal);
    // What an overwrite by this job's finishing may give up (File_dispose.h); nothing
    // until the host allows it. Set it between calls.
    void set_write_allowances(const write_allowances& allowances);
    write_allowances allowances() const;
    // A Customize output tree mirrors an input's absolute path; an input below this folder
    // (when not "") lands at its path relative to it instead.
    void set_mirror_base(std::string folder);

    // Rows or entries the running or last call has finished.
    int32_t items_done() const;

    // The engine's side of the job, opaque to hosts.
    struct state;

private:
    friend state& engine_side(scan_job& job);
    std::unique_ptr<state> state_;
};

// The job behind the engine's plain exported functions.
SCANLIB_API scan_job& default_job();
