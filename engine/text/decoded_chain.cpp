#include "text/decoded_chain.h"

#include <algorithm>

#include "text/decoded_text.h"

namespace {

using span_list = std::vector<std::pair<file_offset, file_offset>>;

// Every found place (and every place text's begin) in text offsets, turned into file
// offsets. A term's list is in file order and its places do not overlap, so its begins and
// ends rise together: one walk over the text serves it. Every place text begins where a
// place does, and the kept places are what the chain took: both follow from the lists.
void to_file_offsets(const decoded_text& text, analyze& record) {
    span_list begins;  // (text, file) of every place's begin
    for (span_list& found : record.found) {
        decoded_text::cursor cursor(text);
        for (auto& [begin, end] : found) {
            const file_offset text_begin = begin;
            begin = cursor.file_at(begin, false);
            end = cursor.file_at(end, true);
            begins.emplace_back(text_begin, begin);
        }
    }
    if (!std::is_sorted(begins.begin(), begins.end())) std::sort(begins.begin(), begins.end());
    size_t k = 0;
    for (auto& [begin, bytes] : record.place_texts) {
        while (begins[k].first < begin) ++k;
        begin = begins[k].second;
    }
    if (record.taken.empty()) return;
    record.taken.clear();
    for (const span_list& found : record.found) record.taken.insert(record.taken.end(), found.begin(), found.end());
}

}  // namespace

bool run_decoded_chain(analyze& record, const window_source& windows, term_chain_runner chain) {
    const decoded_text& text = *record.text.decoded;
    // A window's ends that fall inside a unit (a block's bounds) leave that unit out.
    const window_source decoded_windows = [&](const std::function<void(const search_window&)>& visit) {
        decoded_text::mark from_hint, to_hint;
        windows([&](const search_window& window) {
            const file_offset from = text.text_from(window.offset, from_hint);
            const file_offset to = text.text_to(window.offset + window.length, to_hint);
            if (to > from) visit({from, text.data() + from, to - from, -1});
        });
    };
    const bool matched = chain(record, decoded_windows);
    to_file_offsets(text, record);
    return matched;
}
