// Turns the PATH arguments into the list of files a job takes, with the engine's folder
// walk (the same one the main window's Open Folder uses).
#pragma once

#include "Walk.h"
#include "command_line.h"

using input_file = walked_file;

// Walks the request's paths with its walk options, leaving out the output tree the job
// writes to when it lies inside a walked folder. The walk opens no file: sizes are
// measured only when asked (a progress display shows them), and the binary skip is left to
// the search, which reads each file anyway (walked_file::walked marks the files it applies
// to). With hooks.take, the files are handed over as they are found.
walk_result collect_inputs(const cli_request& request, bool measure_sizes, const walk_hooks& hooks = {});
