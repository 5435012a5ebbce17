// The parts of search mode that main puts together: how the lines are shown, the totals of
// --stats, and --files.
#pragma once

#include <cstdint>
#include <string>

#include "command_line.h"
#include "search_printer.h"
#include "summary.h"

// The style of the printed lines: a heading per file and colour on a terminal, long lines
// cut there (200 columns unless --max-columns says), and no path when the only input is
// one file or standard input.
search_style search_style_for(const cli_request& request, bool filter);

// --stats: "N places in N matching lines", "N files matched of N searched",
// "N bytes searched in S s", a line each.
std::string search_stats(const job_totals& totals, uint64_t places, uint64_t lines);

// --files: prints each file a search of the request's (readable) paths would take, a line
// each (escaped), or ended by a zero byte with -0. Returns the exit status: 0 when some
// file was listed, 1 when none, 2 when a folder could not be read.
int list_files(const cli_request& request);
