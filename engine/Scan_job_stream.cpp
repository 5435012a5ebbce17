// The streamed search: files are measured and searched on workers that each take up the
// next file as soon as they are free, and come back to the consumer in the order added.
#include "Search_stream.h"

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <deque>
#include <map>
#include <mutex>
#include <new>
#include <string>
#include <system_error>
#include <thread>
#include <vector>

#include "Asearch_rows.h"
#include "File_aux.h"
#include "Scan_job_state.h"

namespace {

// A stop request may come from a signal handler, which cannot wake a waiting thread: every
// wait looks at it this often.
constexpr auto stop_look = std::chrono::milliseconds(20);

struct slot {
    enum class state { waiting, working, searched, stopped };
    streamed_file file;
    file_identity identity{};
    state now = state::waiting;
};

void skip_row(_file_& row, int32_t reason) {
    row_poke(row.result, -1);
    row_poke(row.reason, reason);
}

// Measures and searches one file; false when a stop kept it from being searched.
bool search_slot(scan_job::state& job, slot& taken) {
    _file_& row = taken.file.row;
    std::optional<_pack>& entry = taken.file.entry;
    row_poke(row.reason, reason_none);
    try {
        if (!measure_row(row, taken.identity)) row_poke(row.reason, reason_cannot_open);
        if (!search_row(job, row, &entry)) return false;
    } catch (const std::bad_alloc&) {
        entry.reset();
        skip_row(row, reason_over_budget);
    }
    if (entry) {
        // As the search kept it in the budget: heap bytes (a mapped file's pages are its
        // own cache) and the cost of every place.
        int64_t places = 0;
        for (const auto& begins : entry->begins) places += static_cast<int64_t>(begins.size());
        const int64_t heap = entry->buffer && !entry->buffer->mapping ? entry->buffer->length : 0;
        taken.file.held = heap + places * search_budget::place_cost;
    }
    return true;
}

void release_entry(streamed_file& file) {
    if (file.entry) f_destroy(file.entry->buffer.get());
    file.entry.reset();
}

}  // namespace

struct search_stream::inner {
    explicit inner(scan_job::state& job) : job(job) {}

    scan_job::state& job;
    std::mutex guard;
    std::condition_variable work_ready;  // a file added, room made, or the stream ending
    std::condition_variable file_ready;  // a file searched

    // The files not yet handed back, from position `first` on. A deque keeps a slot in
    // place while a worker searches it and others are added or handed back.
    std::deque<slot> slots;
    size_t first = 0;
    size_t next_to_take = 0;  // the next position a worker takes up
    size_t handed_out = 0;    // files next() gave that done_with has not had back
    int64_t held = 0;         // bytes held for searched files not yet done with
    bool closed = false;
    bool ending = false;  // the stream's owner is going: workers leave at once
    std::atomic<size_t> added{0};

    // The first path each file came under, so that a later name of it is not searched
    // twice.
    std::map<file_identity, std::string> first_paths;
    std::vector<std::thread> workers;

    bool may_take_up() const {
        const size_t in_flight = next_to_take - (first - handed_out);
        return next_to_take < first + slots.size() && in_flight < window && held < held_limit;
    }
    bool all_taken() const { return next_to_take >= first + slots.size(); }

    void work();
    // Marks a file that names the same file as an earlier one, and lets go of its entry.
    void settle_same_file(slot& front);
};

void search_stream::inner::work() {
    std::unique_lock<std::mutex> lock(guard);
    while (!ending && !job.should_stop()) {
        if (may_take_up()) {
            slot& taken = slots[next_to_take++ - first];
            taken.now = slot::state::working;
            lock.unlock();
            const bool searched = search_slot(job, taken);
            lock.lock();
            taken.now = searched ? slot::state::searched : slot::state::stopped;
            held += taken.file.held;
            file_ready.notify_all();
            continue;
        }
        if (closed && all_taken()) break;
        work_ready.wait_for(lock, stop_look);
    }
    file_ready.notify_all();
}

void search_stream::inner::settle_same_file(slot& front) {
    if (front.identity == file_identity{}) return;
    const auto [kept, added_now] = first_paths.emplace(front.identity, front.file.row.path);
    if (added_now) return;
    _file_& row = front.file.row;
    row.same_file = kept->second;
    skip_row(row, reason_same_file);
    release_entry(front.file);
    held -= front.file.held;
    job.budget.release(front.file.held);
    front.file.held = 0;
}

search_stream::search_stream(scan_job& job, unsigned workers) : inner_(std::make_unique<inner>(job.engine_side())) {
    inner_->job.budget.reset();
    unsigned count = workers > 0 ? workers : std::max(1u, std::thread::hardware_concurrency());
    for (unsigned k = 0; k < count; ++k) {
        try {
            inner_->workers.emplace_back([this] { inner_->work(); });
        } catch (const std::system_error&) {
            if (inner_->workers.empty()) throw;  // not one worker: the stream cannot run
            break;
        }
    }
}

search_stream::~search_stream() {
    {
        const std::lock_guard<std::mutex> lock(inner_->guard);
        inner_->ending = true;
        inner_->closed = true;
    }
    inner_->work_ready.notify_all();
    for (std::thread& worker : inner_->workers) worker.join();
    for (slot& left : inner_->slots) release_entry(left.file);
    inner_->job.budget.reset();
}

void search_stream::add(_file_ row) {
    {
        const std::lock_guard<std::mutex> lock(inner_->guard);
        inner_->slots.emplace_back();
        inner_->slots.back().file.row = std::move(row);
    }
    inner_->added.fetch_add(1, std::memory_order_relaxed);
    inner_->work_ready.notify_one();
}

void search_stream::close() {
    {
        const std::lock_guard<std::mutex> lock(inner_->guard);
        inner_->closed = true;
    }
    inner_->work_ready.notify_all();
}

std::optional<streamed_file> search_stream::next() {
    inner& in = *inner_;
    std::unique_lock<std::mutex> lock(in.guard);
    for (;;) {
        const bool stopping = in.job.stop.load(std::memory_order_relaxed);
        if (in.slots.empty()) {
            if (in.closed || stopping) return std::nullopt;
        } else if (slot& front = in.slots.front(); front.now == slot::state::searched) {
            in.settle_same_file(front);
            streamed_file file = std::move(front.file);
            in.slots.pop_front();
            ++in.first;
            ++in.handed_out;
            return file;
        } else if (stopping && front.now != slot::state::working) {
            // Never searched, and never will be: passed over.
            in.slots.pop_front();
            ++in.first;
            in.next_to_take = std::max(in.next_to_take, in.first);
            continue;
        }
        in.file_ready.wait_for(lock, stop_look);
    }
}

void search_stream::done_with(streamed_file& file) {
    release_entry(file);
    {
        const std::lock_guard<std::mutex> lock(inner_->guard);
        inner_->held -= file.held;
        inner_->job.budget.release(file.held);
        --inner_->handed_out;
    }
    file.held = 0;
    inner_->work_ready.notify_all();
}

size_t search_stream::added() const { return inner_->added.load(std::memory_order_relaxed); }
