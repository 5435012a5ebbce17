// Internal to the engine: how a pipeline call cuts its work into groups and runs them.
#pragma once

#include <cstdint>

// The parameter block of one worker: the table it works on and its inclusive positions.
struct job_range {
    void* table = nullptr;
    int32_t first = 0;
    int32_t last = -1;
};

// Cuts positions 0..count-1 into groups of ten, sets the workflow counter to the number of
// groups (at least 1), runs `worker` on every group on worker threads, lowers the counter
// as each group ends, and returns once all groups have ended. Also resets the counter that
// get_items_done() reports. Groups may run at the same time on up to `max_workers` threads
// (0 = one per core); pass 1 when groups must run one after another.
void run_pipeline(int32_t count, void* table, void (*worker)(const job_range&),
                  unsigned max_workers = 0);

// Called by workers once per finished position.
void count_item_done();
