/*
 * Tracks, under one mutex, the bytes held by matched files with their places and the bytes of
 * files being searched. admit or try_admit moves a file's bytes into the searched count, and keep
 * or give_back later moves them out again. release lowers the held count, and every lowering wakes
 * threads waiting in admit.
 */
#include "job/search_budget.h"

#include <algorithm>
#include <chrono>

void search_budget::reset() {
    const std::lock_guard<std::mutex> lock(guard_);
    held_ = 0;
    in_search_ = 0;
}

search_budget::admission search_budget::admit(int64_t bytes, const std::function<bool()>& stopping) {
    std::unique_lock<std::mutex> lock(guard_);
    for (;;) {
        // Only the held bytes are checked first; failing here returns at once instead of waiting.
        if (held_ + bytes > limit) return admission::over_budget;
        if (held_ + in_search_ + bytes <= limit) break;
        if (stopping()) return admission::stopped;
        // A stop request cannot wake the wait (it comes from a signal handler too), so
        // the wait looks at it now and then.
        freed_.wait_for(lock, std::chrono::milliseconds(20));
    }
    in_search_ += bytes;
    return admission::admitted;
}

bool search_budget::try_admit(int64_t bytes) {
    const std::lock_guard<std::mutex> lock(guard_);
    if (held_ + in_search_ + bytes > limit) return false;
    in_search_ += bytes;
    return true;
}

int64_t search_budget::place_room(int64_t bytes) {
    const std::lock_guard<std::mutex> lock(guard_);
    // Room left after this file, in places: with nothing held and 257 bytes, (268435457 - 257) /
    // 16 = 16777200; a negative result clamps to 0.
    return std::max<int64_t>(0, (limit - held_ - bytes) / place_cost);
}

void search_budget::keep(int64_t bytes, int64_t places) {
    {
        const std::lock_guard<std::mutex> lock(guard_);
        in_search_ -= bytes;
        // For example, 1000 bytes with 3 places add 1000 + 3 * 16 = 1048 to the held bytes.
        held_ += bytes + places * place_cost;
    }
    // The searched bytes shrank, so a waiting admit may now fit.
    freed_.notify_all();
}

void search_budget::release(int64_t held) {
    {
        const std::lock_guard<std::mutex> lock(guard_);
        held_ -= held;
    }
    freed_.notify_all();
}

void search_budget::give_back(int64_t bytes) {
    {
        const std::lock_guard<std::mutex> lock(guard_);
        in_search_ -= bytes;
    }
    freed_.notify_all();
}
