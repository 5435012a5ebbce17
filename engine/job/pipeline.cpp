// The pipeline runner shared by preparing, searching and finishing, the default job's
// counters and stop request as plain exports, and the thread helpers exported to hosts.
#include "job/pipeline.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <system_error>
#include <thread>
#include <vector>

#include "Asearch.h"
#include "job/default_job.h"

namespace {

std::atomic<void*> jump_buffer{nullptr};

// Starts a thread for `body`; runs it on the calling thread instead when the system cannot
// create one, so no work is lost.
template <class Body>
void start_or_run(std::vector<std::thread>& threads, Body body) {
    try {
        threads.emplace_back(body);
    } catch (const std::system_error&) {
        body();
    }
}

}  // namespace

// The workflow counter: groups of the default job's running call not yet ended.
int32_t get_workflow() { return engine_side(default_job()).workflow.load(); }

int32_t set_workflow(int32_t value) {
    engine_side(default_job()).workflow.store(value);
    return value;
}

int32_t get_items_done() { return default_job().items_done(); }

void count_item_done() { engine_side(default_job()).count_item_done(); }

void run_pipeline(int32_t count, void* table, void (*worker)(const job_range&), unsigned max_workers) {
    run_pipeline(engine_side(default_job()), count, table, worker, max_workers);
}

void run_pipeline(scan_job::state& job, int32_t count, void* table, void (*worker)(const job_range&),
                  unsigned max_workers, int32_t group_size) {
    count = std::max(count, 0);
    group_size = std::max(group_size, 1);
    const int32_t groups = std::max<int32_t>(1, (count + group_size - 1) / group_size);
    job.items_done.store(0);
    job.cut_short.store(false);
    job.workflow.store(groups);

    // Workers take the next unclaimed group until none is left, so every group (and every
    // position in it) is handled by exactly one worker.
    std::atomic<int32_t> next_group{0};
    auto drain = [&] {
        for (int32_t group; (group = next_group.fetch_add(1)) < groups;) {
            job_range range{table, group * group_size,
                            std::min(count, (group + 1) * group_size) - 1, &job};
            try {
                worker(range);
            } catch (...) {
                // A worker must not take the host down; the rows it did not reach keep
                // their "not searched" values.
            }
            job.workflow.fetch_sub(1);
        }
    };

    unsigned cores = std::max(1u, std::thread::hardware_concurrency());
    if (max_workers > 0) cores = std::min(cores, max_workers);
    const unsigned worker_count = std::min<unsigned>(cores, static_cast<unsigned>(groups));

    std::vector<std::thread> threads;
    threads.reserve(worker_count);
    for (unsigned k = 0; k < worker_count; ++k) start_or_run(threads, drain);
    for (std::thread& thread : threads) thread.join();
}

void ThreadBegin(void (*routine)(void*), void* arg) {
    if (!routine) return;
    std::vector<std::thread> threads;
    start_or_run(threads, [=] { routine(arg); });
    for (std::thread& thread : threads) thread.join();
}

void M_ThreadBegin(int count, void (*routine)(void*), void* arg) {
    if (!routine) return;
    std::vector<std::thread> threads;
    for (int k = 0; k < count; ++k) {
        start_or_run(threads, [=] { routine(arg); });
        std::this_thread::sleep_for(std::chrono::milliseconds(200));
    }
    for (std::thread& thread : threads) thread.join();
}

void clone_jmp(void* buffer) {
    jump_buffer.store(buffer);
    default_job().clear_stop();
}

void stop_and_jmp(bool flag) {
    if (flag)
        default_job().request_stop();
    else
        default_job().clear_stop();
}
