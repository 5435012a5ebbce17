#include "Text_rows_builder.h"

#include "File_aux.h"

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
        // The index only moves on: the pages of a mapped file behind it go back to the
        // system as it goes (the rows shown are read again from the file when painted).
        if (rows.IndexedBytes() > 0) f_release_behind(rows.Data() + rows.IndexedBytes() - 1);
        std::lock_guard lock(mutex_);
        published_.CatchUp(rows);
        finished_ = built;
    }
}
