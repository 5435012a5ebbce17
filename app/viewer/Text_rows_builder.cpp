#include "Text_rows_builder.h"

void Text_rows_builder::Start(Text_rows rows) {
    Stop();
    stop_ = false;
    published_ = rows;
    finished_ = false;
    worker_ = std::thread(&Text_rows_builder::Work, this, std::move(rows));
}

void Text_rows_builder::Stop() {
    stop_ = true;
    if (worker_.joinable()) worker_.join();
}

bool Text_rows_builder::CatchUp(Text_rows& rows) {
    std::lock_guard lock(mutex_);
    rows.CatchUp(published_);
    return finished_;
}

void Text_rows_builder::Work(Text_rows rows) {
    bool built = false;
    while (!built && !stop_) {
        built = rows.BuildSome(chunk_bytes);
        std::lock_guard lock(mutex_);
        published_.CatchUp(rows);
        finished_ = built;
    }
}
