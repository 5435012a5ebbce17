// The second pipeline call: search every measured row within the memory budget, loading
// each file exactly as one fstat describes it.
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <memory>
#include <new>

#include "Asearch.h"
#include "input/open_input.h"
#include "job/search_row.h"
#include "input/binary_bytes.h"
#include "File_aux.h"
#include "base/fault_hooks.h"
#include "input/buffer_load.h"
#include "input/mapped_buffer.h"
#include "input/read_scratch.h"
#include "job/pipeline.h"
#include "search/term_places.h"
#include "search/term_chain.h"

namespace {

// Whether any byte of the loaded file is a binary one. A mapped file is read through its
// descriptor a block at a time rather than through the mapping: bringing mapped pages in
// costs several times what reading them does (0.75 s against 0.25 s per GiB on the build
// machine), and a mapped page once read stays resident until it is given back. A file
// that ends early is looked at as far as it goes; the search then finds it changed.
bool holds_binary_byte_anywhere(const f_buffer& buffer, int fd) {
    const auto* bytes = reinterpret_cast<const unsigned char*>(buffer.data);
    const auto count = static_cast<size_t>(buffer.length);
    if (!buffer.mapping) return holds_binary_byte(bytes, count);
    constexpr size_t block_size = read_scratch::largest_kept;
    std::unique_ptr<char[]> own;
    auto* const block = reinterpret_cast<unsigned char*>(read_scratch::piece_block(block_size, own));
    if (!block) throw std::bad_alloc();
    for (size_t at = 0; at < count;) {
        const ssize_t got = ::pread(fd, block, std::min(block_size, count - at), static_cast<off_t>(at));
        if (got < 0 && errno == EINTR) continue;
        if (got <= 0) break;
        if (holds_binary_byte(block, static_cast<size_t>(got))) return true;
        at += static_cast<size_t>(got);
    }
    return false;
}

file_format_choice format_of(const f_buffer& buffer, int fd) {
    return holds_binary_byte_anywhere(buffer, fd) ? file_format_choice::binary : file_format_choice::text;
}

// Why a row that was never measured cannot be searched.
int32_t unmeasured_reason(const _file_& row) {
    const int32_t known = row_peek(row.reason);
    return known == reason_too_large || known == reason_changed_since_listing ? known : reason_cannot_open;
}

void skip_row(_file_& row, int32_t reason) {
    row_poke(row.result, -1);
    row_poke(row.reason, reason);
}

// However the row's search ends, a block the worker's scratch lent to the buffer goes back
// to the scratch and is never freed with the buffer.
class scratch_loan {
public:
    scratch_loan(read_scratch& scratch, const std::shared_ptr<f_buffer>& buffer)
        : scratch_(scratch), buffer_(buffer) {}
    ~scratch_loan() {
        if (buffer_) scratch_.take_back(*buffer_);
    }
    scratch_loan(const scratch_loan&) = delete;
    scratch_loan& operator=(const scratch_loan&) = delete;

private:
    read_scratch& scratch_;
    const std::shared_ptr<f_buffer>& buffer_;
};

// Closes a descriptor when the row's search ends, however it ends.
struct open_file {
    int fd;
    ~open_file() {
        if (fd >= 0) close(fd);
    }
};

// Bytes admitted to the budget, given back when the search ends without a result.
class budget_share {
public:
    budget_share(search_budget& budget, int64_t bytes) : budget_(budget), bytes_(bytes) {}
    ~budget_share() {
        if (!kept_) budget_.give_back(bytes_);
    }
    // The match stays held: its places, and its bytes unless the entry let go of them.
    void keep(int64_t places, bool with_bytes) {
        if (!with_bytes) budget_.give_back(bytes_);
        budget_.keep(with_bytes ? bytes_ : 0, places);
        kept_ = true;
    }

private:
    search_budget& budget_;
    int64_t bytes_;
    bool kept_ = false;
};

int64_t places_of(const analyze& record) {
    int64_t places = 0;
    for (const auto& list : record.found) places += static_cast<int64_t>(list.size());
    return places;
}

// The size from which a file is mapped rather than read. When the entry keeps no bytes and
// the terms are plain bytes, a file too large for the worker's scratch block is mapped
// and read in blocks into that scratch (search/term_places): it costs no fresh pages at all.
int64_t mapping_from(const options& opts, bool keep_bytes) {
    if (keep_bytes || opts.position == position_choice::line || !finds_plain_bytes(opts)) return map_threshold;
    return static_cast<int64_t>(read_scratch::largest_kept) + 1;
}

}  // namespace

bool search_row(scan_job::state& job, _file_& row, std::optional<_pack>* entry_out, const opened_file* opened,
                bool keep_bytes, bool keep_read_bytes, bool first_place_only) {
    open_file given{opened ? opened->fd : -1};
    if (row_peek(row.reason) == reason_same_file) return skip_row(row, reason_same_file), true;
    const file_offset measured = row_peek(row.length);
    if (measured < 0) return skip_row(row, unmeasured_reason(row)), true;
    if (measured == 0) {
        if (row.opts.file_format == file_format_choice::automatic) row.opts.file_format = file_format_choice::text;  // nothing in it is binary
        return skip_row(row, reason_empty), true;
    }

    struct stat info {};
    if (opened) info = opened->info;
    bool listing_changed = false;
    open_file own{opened ? -1 : open_row_file(row, info, listing_changed)};
    open_file& file = opened ? given : own;
    if (file.fd < 0) {
        row_poke(row.length, -1);  // unreadable after all: unmeasured, like any such file
        return skip_row(row, listing_changed ? reason_changed_since_listing : reason_cannot_open), true;
    }
    // The file is taken at the size this fstat gives. One that has changed since it was
    // measured is searched whole when it still fits, and fails otherwise: it is never cut.
    const file_offset size = info.st_size;
    const bool changed = size != measured;
    if (changed && (size <= 0 || size > largest_file_length)) return skip_row(row, reason_changed), true;

    std::shared_ptr<f_buffer> buffer = f_create_unfilled(size, row.path);
    if (!buffer) return skip_row(row, reason_over_budget), true;
    read_scratch& scratch = read_scratch::of_this_thread();
    const scratch_loan loan(scratch, buffer);
    // A small file is read onto the heap when the budget has room for it at once; a large
    // one, or one the budget cannot take now, is mapped. Mapped pages are the file's own
    // cache, not the program's memory: only what is read counts against the budget.
    const bool read_at_once = size < mapping_from(row.opts, keep_bytes) && job.budget.try_admit(size);
    const bool mapped = !read_at_once && f_map_descriptor(*buffer, file.fd, info);
    const int64_t heap_bytes = mapped ? 0 : size;
    if (!read_at_once && !mapped) {  // the system refused the mapping: read after all
        if (changed && heap_bytes > search_budget::limit) return skip_row(row, reason_changed), true;
        switch (job.budget.admit(heap_bytes, [&] { return job.should_stop(); })) {
        case search_budget::admission::stopped: return false;
        case search_budget::admission::over_budget:
            return skip_row(row, changed ? reason_changed : reason_over_budget), true;
        case search_budget::admission::admitted: break;
        }
    }
    budget_share share(job.budget, heap_bytes);
    row_poke(row.length, size);

    if (!mapped) {
        // A file that is read (not mapped) is small or rare: most go into the worker's
        // scratch block, which a match takes over and any other outcome gives back.
        const auto bytes = static_cast<size_t>(size);
        buffer->data = bytes <= read_scratch::largest_kept ? scratch.reserve(bytes) : static_cast<char*>(std::malloc(bytes));
        if (!buffer->data) return skip_row(row, reason_over_budget), true;
        asynchronous();
        // A file the caller has read whole already is in the scratch block. Shorter than
        // its fstat said: it changed while it was read.
        const bool loaded = opened && opened->preloaded && !keep_bytes;
        if (!loaded && f_load_descriptor(*buffer, file.fd, info, 0) != 0) return skip_row(row, reason_changed), true;
    }
    if (engine_hooks.file_loaded) engine_hooks.file_loaded(row.path);

    const auto* bytes = reinterpret_cast<const unsigned char*>(buffer->data);
    if (row.skip_binary && holds_binary_byte(bytes, std::min<size_t>(static_cast<size_t>(size), binary_skip_bytes)))
        return skip_row(row, reason_binary), true;
    // Auto format is settled from all the file's bytes. Only the file's entry and its
    // writer read the format, so a streamed file is looked at once it has matched; a
    // table row is looked at first, as the host may read its format whatever the outcome.
    // An entry without bytes has no writer, which is all the format is for.
    const bool format_unsettled = keep_bytes && row.opts.file_format == file_format_choice::automatic;
    if (format_unsettled && !entry_out) row.opts.file_format = format_of(*buffer, file.fd);

    // Kept to look at after the search, which may already have let go of the buffer.
    const std::shared_ptr<file_mapping> mapping = buffer->mapping;
    analyze record;
    record.row = row;
    record.job = &job;
    record.fd = file.fd;
    record.place_room = job.budget.place_room(heap_bytes);
    record.entry_out = entry_out;
    record.scratch = &scratch;
    record.keep_bytes = keep_bytes;
    record.keep_read_bytes = keep_read_bytes;
    static const place_consumer first_place = [](file_offset, file_offset, const std::string*) {
        throw scan::enough_places{};
    };
    // A row of several rules settles their places against each other: it keeps them.
    if (first_place_only && !row.rules) record.consumer = &first_place;
    // Kept for a writer that replaces the file; the buffer closes it when the file does not match.
    if (keep_bytes && f_hold_descriptor(*buffer, file.fd)) file.fd = -1;
    const int32_t result = search_loaded(record, buffer);
    if (mapping && mapping->damaged()) {
        // The file shrank under the search: what it found (or missed) is not the file's.
        if (result == 1 && entry_out) entry_out->reset();
        else if (result == 1) job.forget_result(row.path);
        return skip_row(row, reason_changed_while_searching), true;
    }
    if (result == 1 && format_unsettled && entry_out) {
        row.opts.file_format = format_of(*buffer, record.fd);  // the buffer keeps the file open
        (*entry_out)->opts.file_format = row.opts.file_format;
    }
    if (result == 1) share.keep(places_of(record), keep_bytes || (buffer->data && !buffer->released));
    row_poke(row.result, result);
    row.encoding = record.row.encoding;
    row.reason_detail = record.row.reason_detail;
    row_poke(row.reason, result == 1 ? reason_none : record.row.reason);
    return true;
}

namespace {

void search_rows(const job_range& range) {
    auto& table = *static_cast<do_file*>(range.table);
    scan_job::state& job = *range.job;
    for (int32_t i = range.first; i <= range.last; ++i) {
        if (job.should_stop()) return;
        asynchronous();
        _file_& row = table.files[i];
        try {
            if (!search_row(job, row)) return;
        } catch (const std::bad_alloc&) {
            skip_row(row, reason_over_budget);
        }
        job.tell({row_event::step::searched, i, row.path, row_peek(row.length), row_peek(row.result),
                  row_failure_text(row), row_peek(row.reason), {}});
        job.count_item_done();
    }
}

}  // namespace

void scan_job::searching(do_file& table) {
    state& job = *state_;
    job.table = &table;
    job.budget.reset();
    run_pipeline(job, static_cast<int32_t>(table.files.size()), &table, search_rows);
}
