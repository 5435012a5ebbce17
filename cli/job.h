// Runs one gravelkin job through the engine, with the same calls the main window makes.
#pragma once

#include <functional>
#include <vector>

#include "command_line.h"
#include "file_report.h"
#include "folder_walk.h"
#include "progress.h"

#include "scanlib.h"

struct job_summary {
    bool any_matched = false;
    bool any_output_failed = false;
    bool stopped = false;     // a stop request ended the job early
    size_t files_done = 0;    // files the search came to
    size_t files_left_out = 0;  // walked files the search found binary and left out unreported
    uint64_t bytes = 0;       // the sizes of the files reported
};

// Searches (and, unless a dry run, finishes) every file of `inputs` with the request's
// settings on `job`, calling `report` once per file the search came to, in the order of
// `inputs`. A stop request on `job` ends it after the files in hand. Walked files the
// request's binary skip applies to are left out by the search without a report.
job_summary run_job(scan_job& job, const cli_request& request, const std::vector<input_file>& inputs,
                    progress_display& progress, const std::function<void(const file_report&)>& report);
