// gravelkin --review: the job searches while the user reviews each change it finds; once
// the review ends, the accepted changes are written (the other places switched off, as the
// window's Changes view switches them off) with the same safety as any other job.
#pragma once

#include <atomic>
#include <functional>
#include <optional>

#include "job.h"
#include "review_file.h"

// Runs the review in the terminal, then writes what was accepted to the request's output
// place, calling `report` once per file searched, in order. Nothing is written when the
// user declines or `stop_signal` becomes set (Ctrl-C); then the summary says stopped.
job_summary run_review(scan_job& job, const cli_request& request, const input_source& inputs,
                       const std::function<void(const file_report&)>& report, const std::atomic<int>& stop_signal);

// `file` searched once more on its own (the user edited it): its new record, or nothing
// when it no longer matches.
std::optional<review_file> search_again(const cli_request& request, const review_file& file);
