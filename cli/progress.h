// The progress display on standard error: files and bytes done out of those found so far,
// redrawn in place while a long job runs. It stays off unless enabled (standard error is a
// terminal and -q is not given), and appears only once the job has run for a second.
#pragma once

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <string>
#include <thread>

class progress_display {
public:
    explicit progress_display(bool enabled);
    ~progress_display();
    progress_display(const progress_display&) = delete;
    progress_display& operator=(const progress_display&) = delete;

    // A file was found (the walk may still be finding more).
    void file_listed(uint64_t size);
    // A file has been searched (and written, where it is) and reported.
    void file_done(uint64_t size);
    // What the job is busy with: "searching" or "writing".
    void enter_phase(const char* phase);
    // Removes the display line, so that results can be printed; the next tick redraws it.
    void clear_line();

private:
    void run();
    std::string current_text() const;

    const bool enabled_;
    const std::chrono::steady_clock::time_point started_ = std::chrono::steady_clock::now();

    std::atomic<uint64_t> files_listed_{0}, bytes_listed_{0}, files_done_{0}, bytes_done_{0};
    std::atomic<const char*> phase_{"searching"};

    std::mutex mutex_;
    std::condition_variable wake_;
    bool stopping_ = false;
    bool drawn_ = false;
    std::thread ticker_;
};
