// Helpers for the search half's tests: private folders, files made to measure, and a
// one-call way to run the per-file search over some bytes.
#pragma once

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <future>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "search/file_search.h"
#include "Scan_job.h"
#include "scanlib.h"
#include "temp_folder.h"

// The default job's result map, which the plain searching call fills.
inline result_map_type& result_map = default_job().results();

namespace search_test {

using ranges = std::vector<std::pair<file_offset, file_offset>>;

using engine_test::temp_folder;

// A file-table row for `path` with the given settings, as the host builds it.
inline _file_ row_for(const std::string& path, const options& opts = {}, int32_t index = 0) {
    _file_ row;
    row.path = path;
    row.index = index;
    row.opts = opts;
    return row;
}

// Settings for an ordinary search of up to three terms joined by the given links.
inline options terms(const std::string& a, logic_choice link_ab = logic_choice::none,
                     const std::string& b = "", logic_choice link_bc = logic_choice::none,
                     const std::string& c = "") {
    options opts;
    opts.terms[0] = {a, link_ab};
    opts.terms[1] = {b, link_bc};
    opts.terms[2] = {c, logic_choice::none};
    return opts;
}

// What one per-file search did.
struct search_outcome {
    int32_t result = 0;
    int32_t reason = 0;
    ranges found[3];
};

// Writes `content` to a file and runs the per-file search on it the way the search step
// does: measured, opened, searched, closed. A match's entry is handed to `with_entry`
// (when given); the result map is emptied afterwards.
inline search_outcome search_bytes(const std::string& content, const options& opts,
                                   const std::function<void(const _pack&)>& with_entry = {}) {
    temp_folder folder;
    do_file table;
    table.set_do_file({row_for(folder.write("input", content), opts)});
    table.file_open(0);
    table.get_filelength(0);

    analyze record;
    record.row = table.files[0];
    search_outcome outcome;
    outcome.result = search_file(record);
    table.f_close(0);
    outcome.reason = record.row.reason;
    if (outcome.result == 1) {
        const _pack& pack = result_map.at(record.row.path);
        for (int t = 0; t < 3; ++t)
            for (size_t k = 0; k < pack.begins[t].size(); ++k)
                outcome.found[t].emplace_back(pack.begins[t][k], pack.ends[t][k]);
        if (with_entry) with_entry(pack);
    }
    _clear_export();
    return outcome;
}

// Runs `work` on its own thread and reports whether it ended within `limit`. A run that
// hangs is left behind so the test can fail instead of hanging with it.
inline bool finishes_within(std::chrono::milliseconds limit, std::function<void()> work) {
    auto done = std::make_shared<std::promise<void>>();
    std::future<void> ended = done->get_future();
    std::thread([work = std::move(work), done] {
        work();
        done->set_value();
    }).detach();
    return ended.wait_for(limit) == std::future_status::ready;
}

}  // namespace search_test
