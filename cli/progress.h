// The progress display on standard error: files and bytes done, redrawn in place while a
// long job runs. It stays off unless enabled (standard error is a terminal and -q is not
// given), and appears only once the job has run for a second.
#pragma once

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

class progress_display {
public:
    progress_display(bool enabled, size_t total_files, uint64_t total_bytes);
    ~progress_display();
    progress_display(const progress_display&) = delete;
    progress_display& operator=(const progress_display&) = delete;

    // Announces the engine call about to run over a batch of files. `batch_sizes` are the
    // batch's file sizes in row order; `files_before` and `bytes_before` what earlier
    // batches covered.
    void enter_phase(const char* phase, const std::vector<uint64_t>& batch_sizes,
                     size_t files_before, uint64_t bytes_before);
    // Removes the display line, so that results can be printed; the next tick redraws it.
    void clear_line();

private:
    void run();
    std::string current_text();

    const bool enabled_;
    const size_t total_files_;
    const uint64_t total_bytes_;
    const std::chrono::steady_clock::time_point started_ = std::chrono::steady_clock::now();

    std::mutex mutex_;
    std::condition_variable wake_;
    bool stopping_ = false;
    bool drawn_ = false;
    const char* phase_ = "reading";
    std::vector<uint64_t> bytes_after_;  // bytes_after_[k]: bytes of the batch's first k rows
    size_t files_before_ = 0;
    uint64_t bytes_before_ = 0;
    std::thread ticker_;
};
