// Internal to the engine: what a job holds while its pipeline calls run.
#pragma once

#include <sys/types.h>

#include <atomic>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

#include "File_dispose.h"
#include "Scan_job.h"
#include "job/search_budget.h"

// The device and inode of a file: two names with the same identity are one file.
using file_identity = std::pair<dev_t, ino_t>;

struct scan_job::state {
    std::atomic<bool> stop{false};
    std::atomic<bool> cut_short{false};  // the running or last call left work out
    std::atomic<int32_t> workflow{0};
    std::atomic<int32_t> items_done{0};

    do_file* table = nullptr;  // the table of the running or last preparing/searching call

    std::mutex results_guard;
    result_map_type results;

    mutable std::mutex outcomes_guard;
    std::unordered_map<std::string, finish_outcome> outcomes;

    search_budget budget;

    row_sink sink;

    std::shared_ptr<undo_journal> journal;  // where finishing keeps old bytes, if anywhere
    std::string mirror_base;                // see scan_job::set_mirror_base
    // See scan_job::set_write_allowances. Atomic: the plain exported calls may set the
    // default job's from any thread.
    std::atomic<bool> allow_force{false};
    std::atomic<bool> allow_break_links{false};
    write_allowances allowances() const { return {allow_force.load(), allow_break_links.load()}; }

    // Which file each row of the last preparing call opened ({0, 0} when none), and the
    // first path each file was prepared under.
    std::vector<file_identity> identities;
    std::map<file_identity, std::string> first_paths;
    bool remember_files = false;

    // Called by a worker before each row or entry: true when it must not start it.
    bool should_stop() {
        if (!stop.load(std::memory_order_relaxed)) return false;
        cut_short.store(true, std::memory_order_relaxed);
        return true;
    }
    // Takes back the result entry of `path` (its search turned out not to be trustworthy).
    void forget_result(const std::string& path) {
        const std::lock_guard<std::mutex> lock(results_guard);
        results.erase(path);
    }
    void count_item_done() { items_done.fetch_add(1, std::memory_order_relaxed); }
    // A sink that throws must not end the worker's group: the rows after it still run.
    void tell(const row_event& event) {
        if (!sink) return;
        try {
            sink(event);
        } catch (...) {
        }
    }
};

// The state of `job`, for the engine's own calls on it.
scan_job::state& engine_side(scan_job& job);
