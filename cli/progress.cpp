#include "progress.h"

#include <algorithm>
#include <cstdio>

#include "scanlib.h"

namespace {

constexpr auto first_draw_after = std::chrono::seconds(1);
constexpr auto redraw_every = std::chrono::milliseconds(200);
constexpr const char* erase_line = "\r\033[K";

std::string megabytes(uint64_t bytes) {
    char text[32];
    std::snprintf(text, sizeof text, "%.1f", static_cast<double>(bytes) / (1024.0 * 1024.0));
    return text;
}

}  // namespace

progress_display::progress_display(bool enabled, size_t total_files, uint64_t total_bytes)
    : enabled_(enabled), total_files_(total_files), total_bytes_(total_bytes) {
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

void progress_display::enter_phase(const char* phase, const std::vector<uint64_t>& batch_sizes,
                                   size_t files_before, uint64_t bytes_before) {
    if (!enabled_) return;
    std::lock_guard lock(mutex_);
    phase_ = phase;
    bytes_after_.assign(1, 0);
    for (uint64_t size : batch_sizes) bytes_after_.push_back(bytes_after_.back() + size);
    files_before_ = files_before;
    bytes_before_ = bytes_before;
}

void progress_display::clear_line() {
    if (!enabled_) return;
    std::lock_guard lock(mutex_);
    if (drawn_) std::fputs(erase_line, stderr);
    drawn_ = false;
}

// Called with the lock held. The engine counts the rows its running call has finished;
// rows are handled in order, so they are the batch's first rows.
std::string progress_display::current_text() {
    const size_t batch_rows = bytes_after_.size() - 1;
    const size_t rows_done = std::min<size_t>(std::max<int32_t>(get_items_done(), 0), batch_rows);
    return std::string("gravelkin: ") + phase_ + " " + std::to_string(files_before_ + rows_done) + "/" +
           std::to_string(total_files_) + " files, " + megabytes(bytes_before_ + bytes_after_[rows_done]) +
           "/" + megabytes(total_bytes_) + " MB";
}

void progress_display::run() {
    std::unique_lock lock(mutex_);
    while (!wake_.wait_for(lock, redraw_every, [this] { return stopping_; })) {
        if (std::chrono::steady_clock::now() - started_ < first_draw_after || bytes_after_.empty()) continue;
        std::fputs((erase_line + current_text()).c_str(), stderr);
        std::fflush(stderr);
        drawn_ = true;
    }
}
