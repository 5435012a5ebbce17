// Builds a text view's row index on a worker thread, so that a huge file opens at once and
// the window stays live while its rows are counted. The worker indexes in small chunks and
// publishes each chunk's rows; the window takes them over whenever it likes (CatchUp),
// holding the lock only for the copy of the new row starts. A mapped file's pages behind
// the worker go back to the system, so indexing a huge file keeps little of it resident.
#pragma once

#include <atomic>
#include <functional>
#include <mutex>
#include <thread>

#include "Text_rows.h"

class Text_rows_builder {
public:
    Text_rows_builder() = default;
    Text_rows_builder(const Text_rows_builder&) = delete;
    Text_rows_builder& operator=(const Text_rows_builder&) = delete;
    ~Text_rows_builder() { Stop(); }

    // Goes on indexing `rows` on the worker from where they stand; stops an earlier build
    // first. The bytes `rows` reads must stay valid until Stop returns.
    void Start(Text_rows rows);
    // Asks the worker to stop and waits for it: it stops within one chunk.
    void Stop();
    // Brings `rows` up to the rows indexed so far; true once the whole content is indexed.
    bool CatchUp(Text_rows& rows);
    bool Running() const { return worker_.joinable(); }

private:
    static constexpr file_offset chunk_bytes = 1 << 20;

    void Work(Text_rows rows);

    std::thread worker_;
    std::atomic<bool> stop_{false};
    std::mutex mutex_;
    Text_rows published_;  // the rows indexed so far; guarded by mutex_
    bool finished_ = false;  // guarded by mutex_
};
