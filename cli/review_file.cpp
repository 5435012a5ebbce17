/*
 * Gives a review its view of one matched file: the file's bytes while held in memory, its changes
 * derived from the output preview, and the narrowing of its places to the accepted ones.
 */
#include "review_file.h"

#include <algorithm>
#include <cstring>

#include "Output_preview.h"
#include "Places.h"

std::string_view review_file::bytes() const {
    const f_buffer* buffer = entry.buffer.get();
    if (!buffer || buffer->released || !buffer->data) return {};
    return {buffer->data, static_cast<size_t>(buffer->length)};
}

std::string_view review_file::old_text(const review_change& change) const {
    return bytes().substr(static_cast<size_t>(change.old_begin),
                          static_cast<size_t>(change.old_end - change.old_begin));
}

std::vector<review_change> changes_of(const _pack& entry) {
    std::vector<review_change> changes;
    const std::optional<output_changes> output = preview_changes(entry);
    if (!output) return changes;
    const char* data = entry.buffer->data;
    size_t counted_to = 0;
    uint64_t line = 1;
    size_t written_at = 0;
    for (const changed_span& span : output->spans) {
        const auto begin = static_cast<size_t>(span.old_begin);
        line += static_cast<uint64_t>(std::count(data + counted_to, data + begin, '\n'));
        counted_to = begin;
        const auto length = static_cast<size_t>(span.new_end - span.new_begin);
        // The new texts lie end to end in written, in span order, so written_at steps from one to
        // the next.
        changes.push_back({span.old_begin, span.old_end, output->written.substr(written_at, length), line});
        written_at += length;
    }
    return changes;
}

void keep_only(_pack& entry, const std::vector<file_offset>& accepted) {
    entry.switched_off.clear();
    for_each_place(entry, [&](const place_triple& place) {
        // A place whose begin repeats the previous one is added only once here; the sort and
        // unique below remove the repeats that are not adjacent. Example: places at 10, 10 and 40
        // with accepted {40} leave {10}.
        if (!std::binary_search(accepted.begin(), accepted.end(), place.begin) &&
            (entry.switched_off.empty() || entry.switched_off.back() != place.begin))
            entry.switched_off.push_back(place.begin);
    });
    std::sort(entry.switched_off.begin(), entry.switched_off.end());
    entry.switched_off.erase(std::unique(entry.switched_off.begin(), entry.switched_off.end()),
                             entry.switched_off.end());
}
