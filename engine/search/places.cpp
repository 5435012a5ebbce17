#include "Places.h"

#include <new>

#include "search/file_search.h"
#include "search/pattern_term.h"
#include "text/text_detect.h"

std::vector<place_triple> sorted_places(const _pack& pack) {
    std::vector<place_triple> places;
    for (int32_t t = 0; t < 3; ++t) {
        const size_t count = std::min(pack.begins[t].size(), pack.ends[t].size());
        for (size_t k = 0; k < count; ++k) places.push_back({t, pack.begins[t][k], pack.ends[t][k]});
    }
    // Gathered A, B, C, each in list order: a stable sort by begin keeps that order at
    // equal begins.
    std::stable_sort(places.begin(), places.end(),
                     [](const place_triple& a, const place_triple& b) { return a.begin < b.begin; });
    return places;
}

bool find_places_again(const _pack& pack, int fd, const place_consumer& consumer) {
    const f_buffer* buffer = pack.buffer.get();
    if (!buffer || buffer->released || (buffer->length > 0 && !buffer->data)) return false;
    analyze record;
    record.row.opts = pack.opts;
    record.row.path = buffer->name ? buffer->name : "";
    record.fd = fd;
    record.consumer = &consumer;
    // Read in the form the search found: the entry's settings may since have settled an
    // Auto format, which would read the file otherwise.
    record.text = detect_text_form(buffer->data, buffer->length,
                                   pack.encoding.empty() ? encoding_to_read(pack.opts) : pack.encoding);
    try {
        chain_over_file(record, *buffer);
    } catch (const pattern_failure&) {
        return false;
    } catch (const std::bad_alloc&) {
        return false;
    }
    return true;
}

bool each_place_of(const _pack& pack, const std::function<void(const place_triple&)>& visit) {
    if (!pack.places_found_by_writer) {
        for_each_place(pack, visit);
        return true;
    }
    return find_places_again(pack, -1, [&](file_offset begin, file_offset end, const std::string*) {
        visit(place_triple{0, begin, end});
    });
}
