// The per-file search: loads a row's file, searches the part its settings select, and
// stores a result entry when it matched.
#include "search/file_search.h"

#include <algorithm>
#include <mutex>
#include <new>

#include "search/byte_scanners.h"
#include "File_aux.h"
#include "input/buffer_load.h"
#include "input/read_scratch.h"
#include "search/pattern_term.h"
#include "job/scan_job_state.h"
#include "search/rule_set.h"
#include "search/term_chain.h"
#include "text/text_codec.h"
#include "text/text_detect.h"

namespace {

// Searches may run on several workers at once; they meet only here.
void store_result(const analyze& record, const std::shared_ptr<f_buffer>& buffer) {
    const bool read_into_scratch = record.scratch && record.scratch->lends_to(*buffer);
    if (!record.keep_bytes && !(record.keep_read_bytes && read_into_scratch)) {
        if (record.scratch) record.scratch->take_back(*buffer);
        f_destroy(buffer.get());
    } else if (record.scratch) {
        record.scratch->give_to(*buffer);
    }
    _pack pack;
    pack.buffer = buffer;
    pack.opts = record.row.opts;
    for (int t = 0; t < 3; ++t) {
        pack.begins[t].reserve(record.found[t].size());
        pack.ends[t].reserve(record.found[t].size());
        for (const auto& [begin, end] : record.found[t]) {
            pack.begins[t].push_back(begin);
            pack.ends[t].push_back(end);
        }
    }
    pack.place_texts = record.place_texts;
    pack.places_found_by_writer = record.handed > 0;
    pack.encoding = record.text.encoding;
    pack.mixed_case_left = record.mixed_case_left;
    pack.place_rules = record.place_rules;
    if (record.entry_out) {
        *record.entry_out = std::move(pack);
        return;
    }
    scan_job::state& job = record.job ? *record.job : engine_side(default_job());
    std::lock_guard<std::mutex> lock(job.results_guard);
    job.results.insert_or_assign(record.row.path, std::move(pack));
}

// The bytes from `offset` on, `length` of them, searched as one window.
search_window window_of(const analyze& record, const f_buffer& buffer, file_offset offset, file_offset length) {
    return {offset, buffer.data + offset, length, buffer.mapping ? record.fd : -1};
}

// Runs the term chain over one window. The source holds only a pointer to the window, so
// that handing it around allocates nothing.
bool chain_over(analyze& record, const search_window& window) {
    return run_term_chain(record, [window = &window](const std::function<void(const search_window&)>& visit) {
        visit(*window);
    });
}

// Search In Block: 0 (or an unset, negative) finish means the end of the file; both ends
// are clamped to the file, and a block with no bytes left matches nothing.
bool chain_over_block(analyze& record, const f_buffer& buffer) {
    const file_offset length = buffer.length;
    const file_offset start = std::clamp<file_offset>(record.row.opts.block_start, 0, length);
    const file_offset finish = record.row.opts.block_finish <= 0
                               ? length
                               : std::min(record.row.opts.block_finish, length);
    return finish > start && chain_over(record, window_of(record, buffer, start, finish - start));
}

// The form the row's file is read in; the row keeps its encoding's name for the hosts.
file_text_form text_form_for(analyze& record, const f_buffer& buffer) {
    file_text_form form = detect_text_form(buffer.data, buffer.length, encoding_to_read(record.row.opts));
    record.row.encoding = form.encoding;
    return form;
}

}  // namespace

bool chain_over_file(analyze& record, const f_buffer& buffer) {
    switch (record.row.opts.position) {
    case position_choice::line: return chain_over_lines(record, buffer);
    case position_choice::block: return chain_over_block(record, buffer);
    default: return chain_over(record, window_of(record, buffer, 0, buffer.length));
    }
}

bool load_row(analyze& record, std::shared_ptr<f_buffer>& buffer) {
    if (buffer) {  // the caller has loaded it already
        record.text = text_form_for(record, *buffer);
        return true;
    }
    buffer = f_create(record.row.fp, record.row.length);
    if (!buffer) {
        record.row.reason = reason_over_budget;  // the content does not fit in memory
        return false;
    }
    if (f_attach_name(buffer.get(), record.row.path) < 0 || f_load(buffer.get()) < 0) {
        fail_search(record, buffer, reason_cannot_open);
        return false;
    }
    // What was read must be the whole file the load recorded, or a writer would later
    // take the part for the whole.
    if (buffer->disk_size != buffer->length) {
        fail_search(record, buffer, reason_changed);
        return false;
    }
    // The handle belongs to the row and is closed right after the search.
    buffer->fp = nullptr;
    record.text = text_form_for(record, *buffer);
    return true;
}

int32_t fail_search(analyze& record, std::shared_ptr<f_buffer>& buffer, int32_t reason) {
    if (record.scratch && buffer) record.scratch->take_back(*buffer);
    f_destroy(buffer.get());
    buffer.reset();
    record.row.reason = reason;
    return -1;
}

int32_t search_file(analyze& record) { return search_loaded(record, nullptr); }

int32_t search_loaded(analyze& record, std::shared_ptr<f_buffer> buffer) {
    record.taken.clear();
    for (auto& list : record.found) list.clear();
    record.place_rules.clear();
    record.row.reason = reason_none;

    try {
        if (!load_row(record, buffer)) return -1;
        // A row of several rules searches them all over the loaded bytes at once.
        const bool matched = record.row.rules ? search_rule_set(record, *buffer) : chain_over_file(record, *buffer);
        const bool none_kept = std::all_of(std::begin(record.found), std::end(record.found),
                                           [](const auto& list) { return list.empty(); });
        if (!matched || (none_kept && record.handed == 0)) return fail_search(record, buffer, reason_no_match);
        store_result(record, buffer);
        return 1;
    } catch (const scan::too_many_places&) {
        return fail_search(record, buffer, reason_too_many_places);
    } catch (const pattern_failure& failure) {
        return fail_search(record, buffer, failure.reason);
    } catch (const cannot_encode& failure) {
        record.row.reason_detail = failure.what;
        return fail_search(record, buffer, reason_cannot_encode);
    } catch (const std::bad_alloc&) {
        // Hit lists or line copies that do not fit in memory.
        return fail_search(record, buffer, reason_over_budget);
    }
}
