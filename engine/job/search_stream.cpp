// The streamed search: files are measured and searched on workers that each take up the
// next run of files as soon as they are free, and come back to the consumer in the order
// added. The guard is taken once per run of files on every side: the walk hands over files
// in batches, a worker takes up a run and publishes each file as it is done, and the
// consumer is woken for a run of ready files.
#include "Search_stream.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <condition_variable>
#include <deque>
#include <memory>
#include <mutex>
#include <new>
#include <string>
#include <system_error>
#include <thread>
#include <vector>

#include "base/fault_hooks.h"
#include "input/open_input.h"
#include "job/search_row.h"
#include "File_aux.h"
#include "input/read_scratch.h"
#include "input/short_read.h"
#include "job/scan_job_state.h"
#include "job/stream_first_paths.h"
#include "walk/walk_folder.h"

namespace {

// A stop request may come from a signal handler, which cannot wake a waiting thread: every
// wait looks at it this often.
constexpr auto stop_look = std::chrono::milliseconds(20);

// A waiting consumer is woken once this many files in a row are ready for it (or no file
// is being searched): one wake-up per file would cost more than the file's search.
constexpr size_t wake_after_files = 64;

// Files the adding thread keeps back while every worker is busy, before it takes the guard.
constexpr size_t add_batch = 64;

// The most files a worker takes up at once. It takes fewer when few wait, so that every
// worker has some: a worker takes the guard twice per run of files, not twice per file.
constexpr size_t most_taken_at_once = 16;

// Files added and not yet taken up beyond which the adding thread waits until the workers
// have caught up half-way: the walk may run ahead of the search, but not with every name
// of a large tree held in memory at once.
constexpr size_t lead_limit = 2048;

// A file added. Until a worker takes it up it holds no more than its names: the walk may
// run far ahead of the search.
struct slot {
    enum class state { waiting, working, searched, stopped };
    std::string path;
    std::string shown;
    bool skip_binary = false;
    std::shared_ptr<const walk_folder_fd> folder;  // let go of once the file is open
    file_identity listed{};  // what the walk knew the file by; zeros when not known
    bool walked = false;        // found by walking a folder: opened only as `listed`
    bool through_link = false;  // walked through a link the walk followed on purpose
    std::unique_ptr<streamed_file> file;  // given when a worker takes it up
    file_identity identity{};
    // Set by the worker that searches the file without the guard (once searched, the worker
    // touches the slot no more), read under the guard.
    std::atomic<state> now{state::waiting};

    slot() = default;
    slot(slot&& other) noexcept
        : path(std::move(other.path)), shown(std::move(other.shown)), skip_binary(other.skip_binary),
          folder(std::move(other.folder)), listed(other.listed), walked(other.walked),
          through_link(other.through_link), file(std::move(other.file)),
          identity(other.identity),
          now(other.now.load(std::memory_order_relaxed)) {}
};

// A searched file taken out for the consumer, with the identity its search measured.
struct taken_file {
    std::unique_ptr<streamed_file> file;
    file_identity identity;
};

void skip_row(_file_& row, int32_t reason) {
    row_poke(row.result, -1);
    row_poke(row.reason, reason);
}

// Opens a slot's file, by its last name in the walk's open folder when the slot holds
// one, else by its path; fills `info`. The folder is let go of either way. A walked file
// is opened only as the file the walk listed; `changed` says when its name now leads
// elsewhere.
int open_slot_file(slot& taken, const std::string& path, struct stat& info, bool& changed) {
    changed = false;
    const std::shared_ptr<const walk_folder_fd> folder = std::move(taken.folder);
    const char* last_name = path.c_str() + path.rfind('/') + 1;
    if (taken.walked && engine_hooks.listed_file_opening) engine_hooks.listed_file_opening(path);
    if (taken.walked && taken.listed != file_identity{}) {
        const listed_file_place place{folder ? folder->fd : AT_FDCWD, folder ? last_name : path.c_str(),
                                      taken.through_link, taken.listed.first, taken.listed.second};
        return open_listed_file(place, info, changed);
    }
    if (!folder) return open_regular_file(path.c_str(), info);
    return open_regular_file(last_name, info, folder->fd);
}

// Opens a walked file of known identity as open_slot_file does and reads it into the
// worker's scratch block at once, for a search that keeps no bytes. On a file system where
// a read that stops short of the block has met the end of the file, the bytes read are the
// whole file. A file that fills the block, one the read refuses, and one on any other file
// system are searched as any other. Returns the descriptor, or -1 as open_slot_file does.
int open_and_read_slot_file(slot& taken, const std::string& path, opened_file& opened, bool& changed) {
    const int fd = open_slot_file(taken, path, opened.info, changed);
    if (fd < 0) return -1;
    constexpr size_t block_size = read_scratch::largest_kept;
    char* const block = read_scratch::of_this_thread().reserve(block_size);
    if (block && short_read_ends_file(fd, taken.listed.first)) {
        ssize_t got;
        do got = ::read(fd, block, block_size);
        while (got < 0 && errno == EINTR);
        if (got >= 0 && static_cast<size_t>(got) < block_size) {
            opened.info.st_size = got;
            opened.preloaded = true;
            return fd;
        }
    }
    return fd;
}

// Measures and searches one file; false when a stop kept it from being searched. One open
// and its fstat tell the file's size and identity and serve its search; for a walked file
// in a search that keeps no bytes, most often one open and one read do.
bool search_slot(scan_job::state& job, slot& taken, bool keep_bytes, bool keep_read_bytes, bool first_place_only) {
    _file_& row = taken.file->row;
    std::optional<_pack>& entry = taken.file->entry;
    row_poke(row.reason, reason_none);
    try {
        opened_file opened{-1, {}};
        const bool read_first = !keep_bytes && taken.folder && taken.listed != file_identity{};
        bool changed = false;
        opened.fd = read_first ? open_and_read_slot_file(taken, row.path, opened, changed)
                               : open_slot_file(taken, row.path, opened.info, changed);
        if (opened.fd < 0) return skip_row(row, changed ? reason_changed_since_listing : reason_cannot_open), true;
        // A file read on the walk's identity was taken once by the walk already, which
        // told its names apart by that same identity: the stream's table would learn nothing.
        if (!opened.preloaded) taken.identity = {opened.info.st_dev, opened.info.st_ino};
        store_length(row, opened.info.st_size);
        if (!search_row(job, row, &entry, &opened, keep_bytes, keep_read_bytes, first_place_only)) return false;
    } catch (const std::bad_alloc&) {
        entry.reset();
        skip_row(row, reason_over_budget);
    }
    if (entry) {
        // As the search kept it in the budget: heap bytes (a mapped file's pages are its
        // own cache) and the cost of every place.
        int64_t places = 0;
        for (const auto& begins : entry->begins) places += static_cast<int64_t>(begins.size());
        const f_buffer* buffer = entry->buffer.get();
        const int64_t heap = buffer && !buffer->released && !buffer->mapping ? buffer->length : 0;
        taken.file->held = heap + places * search_budget::place_cost;
    }
    return true;
}

void release_entry(streamed_file& file) {
    if (file.entry) f_destroy(file.entry->buffer.get());
    file.entry.reset();
}

}  // namespace

struct search_stream_state {
    search_stream_state(scan_job::state& job, options opts, stream_entries entries)
        : job(job), opts(std::move(opts)),
          keep_bytes(entries == stream_entries::with_bytes || entries == stream_entries::bytes_for_writer),
          keep_read_bytes(entries == stream_entries::places_and_read_bytes),
          first_place_only(entries == stream_entries::bytes_for_writer) {}

    scan_job::state& job;
    const options opts;
    rule_book rules;  // set before the first file is added
    const bool keep_bytes;
    const bool keep_read_bytes;
    const bool first_place_only;
    std::mutex guard;
    std::condition_variable work_ready;  // a file added, room made, or the stream ending
    std::condition_variable file_ready;  // a file searched

    // The files not yet handed back, from position `first` on. A deque keeps a slot in
    // place while a worker searches it and others are added or handed back.
    std::deque<slot> slots;
    size_t first = 0;
    size_t next_to_take = 0;  // the next position a worker takes up
    size_t handed_out = 0;    // files taken out of `slots` whose done_with has not been counted
    int64_t held = 0;         // bytes held for searched files not yet done with
    bool closed = false;
    bool ending = false;  // the stream's owner is going: workers leave at once
    // Who is waiting, so that nobody is woken for nothing.
    unsigned idle_workers = 0;
    bool adder_waiting = false;
    std::condition_variable room_to_add;  // the workers have caught up with the adding thread
    bool consumer_waiting = false;
    size_t in_search = 0;  // files taken up by workers and not yet searched
    // How many files wait to be taken up, as last seen under the guard. The adding thread
    // reads it without the guard to hand its files over at once when the workers are
    // about to run dry, rather than in a batch.
    std::atomic<size_t> untaken{0};
    void note_untaken() { untaken.store(not_taken(), std::memory_order_relaxed); }
    // Files the consumer let go of, kept to be given to later files: a file's record is
    // large, and made and freed on different threads.
    std::vector<std::unique_ptr<streamed_file>> spare;

    // The adding thread's own: files not yet put in `slots`.
    std::vector<slot> incoming;
    // The consumer's own: files taken out of `slots` and not yet given by next(); records
    // emptied by next() and not yet put back in `spare`; and the files done with that
    // `held` and `handed_out` do not count yet. All are settled under the guard the next
    // time the consumer takes it.
    std::deque<taken_file> taken_out;
    std::vector<std::unique_ptr<streamed_file>> emptied;
    size_t done_count = 0;
    int64_t done_held = 0;
    // The first path each file came under (the consumer's own), so that a later name of it
    // is not searched twice.
    stream_first_paths first_paths;
    std::vector<std::thread> workers;

    // How many files a worker may take up now (0: none).
    size_t may_take_up() const {
        const size_t in_flight = next_to_take - (first - handed_out);
        const size_t waiting = not_taken();
        if (waiting == 0 || in_flight >= search_stream::window || held >= search_stream::held_limit) return 0;
        // Near the limit of held bytes, one at a time: a run's matches could overshoot it.
        if (held >= search_stream::held_limit / 2) return 1;
        const size_t share = waiting / (2 * std::max<size_t>(workers.size(), 1));
        return std::clamp<size_t>(share, 1, std::min(most_taken_at_once, search_stream::window - in_flight));
    }
    bool all_taken() const { return next_to_take >= first + slots.size(); }
    size_t not_taken() const { return first + slots.size() - std::min(next_to_take, first + slots.size()); }
    static bool ready(const slot& one) {
        const slot::state now = one.now.load(std::memory_order_acquire);
        return now == slot::state::searched || now == slot::state::stopped;
    }
    // Whether the waiting consumer has enough to go on with.
    bool worth_waking() const {
        if (!consumer_waiting || slots.empty() || !ready(slots.front())) return false;
        if (in_search == 0) return true;
        const size_t run = std::min(wake_after_files, slots.size());
        for (size_t k = 1; k < run; ++k)
            if (!ready(slots[k])) return false;
        return true;
    }

    void work();
    // Waits, with the guard held, until few enough files wait to be taken up, the stream
    // ends or the job is stopped.
    void wait_for_room(std::unique_lock<std::mutex>& lock);
    // Searches the file at `position`, taken up by this worker, without the guard; false
    // when a stop kept it from being searched.
    bool search(slot& taken, size_t position);
    // Moves the files added and kept back into `slots`; with the guard held.
    void put_incoming();
    // After a file was added to `incoming`: hands the files kept back over to the workers
    // when a batch is full or the workers are about to run dry.
    void hand_over_incoming();
    // Counts the files the consumer is done with and keeps their emptied records; with
    // the guard held. True when a worker waits for the room made.
    bool count_done();
    // Marks a file that names the same file as an earlier one, and lets go of its entry.
    void settle_same_file(taken_file& taken);
    // Waits for the next file in order, then takes it out with every searched file after
    // it, into `taken_out`.
    void take_ready();
};

void search_stream_state::work() {
    std::vector<std::pair<slot*, size_t>> run;  // the files taken up, with their positions
    std::unique_lock<std::mutex> lock(guard);
    while (!ending && !job.should_stop()) {
        if (const size_t count = may_take_up(); count > 0) {
            run.clear();
            for (size_t k = 0; k < count; ++k, ++next_to_take) {
                slot& taken = slots[next_to_take - first];
                taken.now.store(slot::state::working, std::memory_order_relaxed);
                if (!spare.empty()) {
                    taken.file = std::move(spare.back());
                    spare.pop_back();
                }
                run.emplace_back(&taken, next_to_take);
            }
            in_search += count;
            note_untaken();
            if (adder_waiting && not_taken() <= lead_limit / 2) room_to_add.notify_one();
            lock.unlock();
            int64_t run_held = 0;
            for (const auto& [taken, position] : run) {
                // After a stop, the rest of the run is left unsearched, like files not taken up.
                const bool searched = !job.should_stop() && search(*taken, position);
                if (searched) run_held += taken->file->held;
                // The consumer may take the file as soon as it sees this.
                taken->now.store(searched ? slot::state::searched : slot::state::stopped, std::memory_order_release);
            }
            lock.lock();
            in_search -= count;
            held += run_held;
            if (worth_waking()) {
                // Woken outside the guard, so that the consumer does not wake only to wait for it.
                lock.unlock();
                file_ready.notify_one();
                lock.lock();
            }
            continue;
        }
        if (closed && all_taken()) break;
        ++idle_workers;
        work_ready.wait_for(lock, stop_look);
        --idle_workers;
    }
    if (consumer_waiting) file_ready.notify_one();
}

bool search_stream_state::search(slot& taken, size_t position) {
    if (taken.file)
        *taken.file = streamed_file{};
    else
        taken.file = std::make_unique<streamed_file>();
    streamed_file& file = *taken.file;
    file.shown = std::move(taken.shown);
    file.row.path = std::move(taken.path);
    file.row.index = static_cast<int32_t>(position);
    file.row.opts = opts;
    file.row.rules = rules.rules_for(file.row.path);
    file.row.skip_binary = taken.skip_binary;
    return search_slot(job, taken, keep_bytes, keep_read_bytes, first_place_only);
}

void search_stream_state::settle_same_file(taken_file& taken) {
    if (taken.identity == file_identity{}) return;
    streamed_file& file = *taken.file;
    std::optional<std::string> earlier = first_paths.earlier(taken.identity, file.row.path);
    if (!earlier) return;
    _file_& row = file.row;
    row.same_file = std::move(*earlier);
    skip_row(row, reason_same_file);
    release_entry(file);
    // No longer held: counted with the files done with.
    done_held += file.held;
    if (file.held > 0) job.budget.release(file.held);
    file.held = 0;
}

void search_stream_state::wait_for_room(std::unique_lock<std::mutex>& lock) {
    if (idle_workers > 0) work_ready.notify_all();
    adder_waiting = true;
    while (not_taken() > lead_limit / 2 && !ending && !job.should_stop()) room_to_add.wait_for(lock, stop_look);
    adder_waiting = false;
}

void search_stream_state::put_incoming() {
    for (slot& added : incoming) slots.push_back(std::move(added));
    incoming.clear();
    note_untaken();
}

bool search_stream_state::count_done() {
    held -= done_held;
    handed_out -= done_count;
    const bool room_made = done_count > 0;
    done_held = 0;
    done_count = 0;
    for (std::unique_ptr<streamed_file>& record : emptied) spare.push_back(std::move(record));
    emptied.clear();
    return room_made && idle_workers > 0;
}

search_stream::search_stream(scan_job& job, options opts, unsigned workers, stream_entries entries)
    : state_(std::make_unique<search_stream_state>(engine_side(job), std::move(opts), entries)) {
    state_->job.budget.reset();
    unsigned count = workers > 0 ? workers : std::max(1u, std::thread::hardware_concurrency());
    // Every worker is counted before any takes up files (they share out what waits).
    state_->workers.reserve(count);
    const std::lock_guard<std::mutex> lock(state_->guard);
    for (unsigned k = 0; k < count; ++k) {
        try {
            state_->workers.emplace_back([this] { state_->work(); });
        } catch (const std::system_error&) {
            if (state_->workers.empty()) throw;  // not one worker: the stream cannot run
            break;
        }
    }
}

void search_stream::use_rules(rule_book book) {
    const std::lock_guard<std::mutex> lock(state_->guard);
    state_->rules = std::move(book);
}

search_stream::~search_stream() {
    {
        const std::lock_guard<std::mutex> lock(state_->guard);
        state_->ending = true;
        state_->closed = true;
    }
    state_->work_ready.notify_all();
    for (std::thread& worker : state_->workers) worker.join();
    for (slot& left : state_->slots)
        if (left.file) release_entry(*left.file);
    for (taken_file& left : state_->taken_out) release_entry(*left.file);
    state_->job.budget.reset();
}

void search_stream::add(walked_file file, bool skip_binary) {
    search_stream_state& in = *state_;
    in.incoming.emplace_back();
    slot& added = in.incoming.back();
    added.path = std::move(file.full);
    added.shown = std::move(file.shown);
    added.skip_binary = skip_binary;
    added.folder = std::move(file.folder);
    added.listed = {static_cast<dev_t>(file.device), static_cast<ino_t>(file.inode)};
    added.walked = file.walked;
    added.through_link = file.through_link;
    in.hand_over_incoming();
}

void search_stream_state::hand_over_incoming() {
    // Files are handed over in batches while the workers have enough in hand: the guard is
    // taken once per batch, not once per file.
    if (incoming.size() < add_batch && untaken.load(std::memory_order_relaxed) >= add_batch) return;
    std::unique_lock<std::mutex> lock(guard);
    put_incoming();
    if (not_taken() > lead_limit) wait_for_room(lock);
    const bool wake = idle_workers > 0;
    lock.unlock();
    if (wake) work_ready.notify_all();
}

void search_stream::close() {
    {
        const std::lock_guard<std::mutex> lock(state_->guard);
        state_->put_incoming();
        state_->closed = true;
    }
    state_->work_ready.notify_all();
}

std::optional<streamed_file> search_stream::next() {
    search_stream_state& in = *state_;
    if (in.taken_out.empty()) in.take_ready();
    if (in.taken_out.empty()) return std::nullopt;
    taken_file& front = in.taken_out.front();
    in.settle_same_file(front);
    streamed_file file = std::move(*front.file);
    in.emptied.push_back(std::move(front.file));
    in.taken_out.pop_front();
    return file;
}

void search_stream_state::take_ready() {
    std::unique_lock<std::mutex> lock(guard);
    if (count_done()) work_ready.notify_all();
    for (;;) {
        const bool stopping = job.stop.load(std::memory_order_relaxed);
        if (slots.empty()) {
            if (closed || stopping) return;
        } else if (slots.front().now.load(std::memory_order_acquire) == slot::state::searched) {
            while (!slots.empty() && slots.front().now.load(std::memory_order_acquire) == slot::state::searched) {
                taken_out.push_back({std::move(slots.front().file), slots.front().identity});
                slots.pop_front();
                ++first;
                ++handed_out;
            }
            return;
        } else if (stopping && slots.front().now.load(std::memory_order_acquire) != slot::state::working) {
            // Never searched, and never will be: passed over.
            slots.pop_front();
            ++first;
            next_to_take = std::max(next_to_take, first);
            continue;
        }
        consumer_waiting = true;
        file_ready.wait_for(lock, stop_look);
        consumer_waiting = false;
    }
}

void search_stream::done_with(streamed_file& file) {
    release_entry(file);
    if (file.held > 0) state_->job.budget.release(file.held);
    // Counted the next time the consumer takes the guard: before it could wait for room.
    ++state_->done_count;
    state_->done_held += file.held;
    file.held = 0;
}
