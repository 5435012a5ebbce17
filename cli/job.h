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
    size_t files_listed = 0;  // files the job was given
    size_t files_done = 0;    // files the search came to
    size_t files_left_out = 0;  // walked files the search found binary and left out unreported
    uint64_t bytes = 0;       // the sizes of the files reported
    walk_result walked;       // what the walk could not read (its files went to the job)
};

// Where a job's files come from: a walk (or a list) that hands each file to hooks.take in
// order as soon as it has it, looks at hooks.stop, and returns what it could not read.
using input_source = std::function<walk_result(const walk_hooks& hooks)>;

// Searches (and, unless a dry run, finishes) every file `inputs` hands over with the
// request's settings on `job`, while later files are still being found, calling `report`
// once per file the search came to, in the order handed over. A stop request on `job`
// ends it after the files in hand, and ends the walk. Walked files the request's binary
// skip applies to are left out by the search without a report.
job_summary run_job(scan_job& job, const cli_request& request, const input_source& inputs,
                    progress_display& progress, const std::function<void(const file_report&)>& report);

// The report of a file the search did not match (or could not search).
file_report unmatched_report(const _file_& row, std::string shown);
// The report of a matched file once finishing was asked to write it (`outcome`: what it
// did, nullptr when it never came to the file, as after a stop).
file_report written_report(file_report report, const finish_outcome* outcome, bool stopped);

// A source that hands over the files of a walk already made, and returns the rest of it.
input_source listed_inputs(walk_result listed);
