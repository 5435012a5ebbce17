// The searched files on their way from the search's thread to the review's.
#pragma once

#include <mutex>
#include <optional>
#include <utility>
#include <vector>

#include "file_report.h"
#include "review_file.h"

// One file as the search left it: matched files hold their review record, the others
// their report.
struct searched_entry {
    file_report report;
    std::optional<review_file> file;
};

class review_inbox {
public:
    void put(searched_entry entry) {
        std::lock_guard lock(guard_);
        waiting_.push_back(std::move(entry));
    }
    void close() {
        std::lock_guard lock(guard_);
        closed_ = true;
    }
    // Every file put since the last call; `closed`: no more will come.
    std::vector<searched_entry> take(bool& closed) {
        std::lock_guard lock(guard_);
        closed = closed_;
        return std::exchange(waiting_, {});
    }

private:
    std::mutex guard_;
    std::vector<searched_entry> waiting_;
    bool closed_ = false;
};
