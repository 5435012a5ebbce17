/*
 * Runs a ticker thread that, when enabled, redraws one status line on standard error every 200 ms
 * once a second has passed, from counters that other calls bump with relaxed atomics. The mutex
 * guards stopping_ and drawn_ and keeps drawing and clear_line apart; the destructor sets
 * stopping_, wakes and joins the thread, then erases the line.
 */
#include "progress.h"

#include <cstdio>

namespace {

constexpr auto first_draw_after = std::chrono::seconds(1);
constexpr auto redraw_every = std::chrono::milliseconds(200);
// Carriage return then erase-to-end-of-line, so each draw overwrites the last.
constexpr const char* erase_line = "\r\033[K";

std::string megabytes(uint64_t bytes) {
    char text[32];
    std::snprintf(text, sizeof text, "%.1f", static_cast<double>(bytes) / (1024.0 * 1024.0));
    return text;
}

}  // namespace

progress_display::progress_display(bool enabled) : enabled_(enabled) {
    if (enabled_) ticker_ = std::thread([this] { run(); });
}

progress_display::~progress_display() {
    if (!enabled_) return;
    {
        std::lock_guard lock(mutex_);
        stopping_ = true;
    }
    wake_.notify_all();
    ticker_.join();
    clear_line();
}

void progress_display::file_listed(uint64_t size) {
    // Relaxed order suffices since these figures only feed the display text.
    files_listed_.fetch_add(1, std::memory_order_relaxed);
    bytes_listed_.fetch_add(size, std::memory_order_relaxed);
}

void progress_display::file_done(uint64_t size) {
    files_done_.fetch_add(1, std::memory_order_relaxed);
    bytes_done_.fetch_add(size, std::memory_order_relaxed);
}

void progress_display::enter_phase(const char* phase) { phase_.store(phase, std::memory_order_relaxed); }

void progress_display::clear_line() {
    if (!enabled_) return;
    std::lock_guard lock(mutex_);
    if (drawn_) std::fputs(erase_line, stderr);
    drawn_ = false;
}

std::string progress_display::current_text() const {
    const auto figure = [](const std::atomic<uint64_t>& value) { return value.load(std::memory_order_relaxed); };
    // The four counters are loaded separately, so a line may mix slightly different moments.
    return std::string("gravelkin: ") + phase_.load(std::memory_order_relaxed) + " " +
           std::to_string(figure(files_done_)) + "/" + std::to_string(figure(files_listed_)) + " files, " +
           megabytes(figure(bytes_done_)) + "/" + megabytes(figure(bytes_listed_)) + " MB";
}

void progress_display::run() {
    std::unique_lock lock(mutex_);
    // The predicate makes wait_for return true once stopping_ is set, even if notified before
    // waiting; a timeout returns false and runs one tick.
    while (!wake_.wait_for(lock, redraw_every, [this] { return stopping_; })) {
        if (std::chrono::steady_clock::now() - started_ < first_draw_after) continue;
        std::fputs((erase_line + current_text()).c_str(), stderr);
        std::fflush(stderr);
        drawn_ = true;
    }
}
