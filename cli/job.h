// Runs one gravelkin job through the engine, with the same calls the main window makes.
#pragma once

#include <functional>
#include <vector>

#include "command_line.h"
#include "file_report.h"
#include "folder_walk.h"
#include "progress.h"

struct job_summary {
    bool any_matched = false;
    bool any_output_failed = false;
};

// Searches (and, unless a dry run, finishes) every file of `inputs` with the request's
// settings, calling `report` once per file in the order of `inputs`.
job_summary run_job(const cli_request& request, const std::vector<input_file>& inputs,
                    progress_display& progress, const std::function<void(const file_report&)>& report);
