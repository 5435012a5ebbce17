#include "text/decoded_chain.h"

#include "text/decoded_text.h"

namespace {

using span_list = std::vector<std::pair<file_offset, file_offset>>;

// Places in text offsets (sorted by begin, so their ends rise too, as places do not
// overlap within a list) into file offsets.
void to_file_offsets(const decoded_text& text, span_list& spans) {
    decoded_text::mark begins, ends;
    for (auto& [begin, end] : spans) {
        begin = text.file_at(begin, false, begins);
        end = text.file_at(end, true, ends);
    }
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
    for (span_list& found : record.found) to_file_offsets(text, found);
    to_file_offsets(text, record.taken);
    decoded_text::mark hint;
    for (auto& [begin, bytes] : record.place_texts) begin = text.file_at(begin, false, hint);
    return matched;
}
