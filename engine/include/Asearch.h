// The engine's job table, pipeline calls, recognisers and the search step's exports.
#pragma once

#include <cstdint>
#include <string>
#include <unordered_map>
#include <vector>

#include "file_row.h"
#include "Scan_job.h"
#include "pack.h"
#include "scanlib_export.h"

// ---- Job table ------------------------------------------------------------------------

class SCANLIB_API do_file {
public:
    std::vector<_file_> files;

    void set_do_file(const std::vector<_file_>& rows);
    std::FILE* file_open(int i);   // opens only regular files, never blocks on special ones
    file_offset get_filelength(int i);
    void check_binary(int i);
    void f_close(int i);
    options get_option(const std::string& path) const;  // default options when no row has it
    options get_option(int i) const;
};

// ---- Host message pump ----------------------------------------------------------------

// Runs the host's message pump once. Costs one atomic load when no pump is registered.
SCANLIB_API void asynchronous();
// Registers (or, with nullptr, removes) the host's pump callback.
SCANLIB_API void set_asynchronous_pump(void (*pump)());

// ---- Pipeline -------------------------------------------------------------------------
// The plain exports below act on default_job() (Scan_job.h); a host that wants a job of its
// own, a sink or a stop request of its own uses a scan_job.

SCANLIB_API void preparing(do_file& table);
SCANLIB_API void searching(do_file& table);
// Applies every entry's operation and writes its output; default_job().finish_outcomes()
// tells what became of each.
SCANLIB_API void finishing(const result_map_type& results, const std::string& save_folder,
               const std::string& customize_folder);

SCANLIB_API int32_t get_workflow();
SCANLIB_API int32_t set_workflow(int32_t value);

SCANLIB_API void ThreadBegin(void (*routine)(void*), void* arg);
SCANLIB_API void M_ThreadBegin(int count, void (*routine)(void*), void* arg);
// Keeps the host's jump buffer and clears the default job's stop request.
SCANLIB_API void clone_jmp(void* jump_buffer);
// true asks the default job to stop after the files in hand; false clears the request.
SCANLIB_API void stop_and_jmp(bool flag);

// ---- Recognisers ----------------------------------------------------------------------

struct irange {
    file_offset begin;
    file_offset end;
};

// Substring result: element 0 is the count n, elements 1..n the start offsets.
SCANLIB_API file_offset* b_search(const char* buffer, file_offset length, const char* pattern, int32_t pattern_length);
SCANLIB_API irange* b_number(const char* buffer, file_offset length);
SCANLIB_API irange* b_www(const char* buffer, file_offset length);
SCANLIB_API irange* b_ip(const char* buffer, file_offset length);
SCANLIB_API file_offset count_b_number(const irange* ranges);
SCANLIB_API void free_result(file_offset* result);
SCANLIB_API void free_irange(irange* ranges);

// ---- Search step ----------------------------------------------------------------------

// Copies the default job's result map into `out` (nothing when `out` is that map).
SCANLIB_API void filt_file(result_map_type& out);
// Releases every result's file buffer and empties the default job's result map.
SCANLIB_API void _clear_export();
