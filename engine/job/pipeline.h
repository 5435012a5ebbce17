// Internal to the engine: how a pipeline call cuts its work into groups and runs them.
#pragma once

#include <cstdint>

#include "job/scan_job_state.h"

// The parameter block of one worker: the job, the table it works on and its inclusive
// positions.
struct job_range {
    void* table = nullptr;
    int32_t first = 0;
    int32_t last = -1;
    scan_job::state* job = nullptr;
};

// Cuts positions 0..count-1 into groups of `group_size` (ten unless given), sets the job's workflow counter to the
// number of groups (at least 1), runs `worker` on every group on worker threads, lowers the
// counter as each group ends, and returns once all groups have ended. Also resets the
// job's count of items done and whether it was cut short. Groups may run at the same time
// on up to `max_workers` threads (0 = one per core); pass 1 when groups must run one after
// another. Workers look at job.should_stop() before each position.
void run_pipeline(scan_job::state& job, int32_t count, void* table, void (*worker)(const job_range&),
                  unsigned max_workers = 0, int32_t group_size = 10);
// The same on the default job.
void run_pipeline(int32_t count, void* table, void (*worker)(const job_range&),
                  unsigned max_workers = 0);

// Called by workers of the default job once per finished position.
void count_item_done();
