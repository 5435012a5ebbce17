// Internal to the engine: what the default job's plain calls leave behind, for the
// engine's own callers (hosts ask a scan_job).
#pragma once

#include <cstdint>
#include <string>
#include <unordered_map>

#include "Scan_job.h"

// Items (rows or result entries) the running or last pipeline call has finished.
int32_t get_items_done();

// Outcomes of the last finishing call, keyed by the entry's path.
std::unordered_map<std::string, finish_outcome> finish_outcomes();
