// Places applied as they are found: the search hands each one to the writer.
#include "write/found_places.h"

#include "input/mapped_buffer.h"
#include "search/byte_scanners.h"
#include "search/file_search.h"
#include "write/apply_operation.h"

std::optional<size_t> write_found_places(const _pack& pack, int fd, byte_sink& out) {
    operation_writer writer(pack, out);
    const char* const data = pack.buffer->data;
    file_offset released_to = 0;
    const bool found = find_places_again(pack, fd, [&](file_offset begin, file_offset end, const std::string* text) {
        writer.place(begin, end, text);
        // Once writing fails there is nothing left to find places for.
        if (out.failed()) throw scan::enough_places{};
        // Short runs between close places are copied, never sent from the mapping, so the
        // pages behind are given back here.
        if (begin - released_to >= file_mapping::release_step) {
            file_mapping::release_behind(data + begin);
            released_to = begin;
        }
    });
    if (!found) return std::nullopt;
    writer.finish();
    return writer.applied();
}

bool write_entry(const _pack& pack, const std::vector<hit_range>& hits, int fd, byte_sink& out) {
    if (pack.places_found_by_writer) return write_found_places(pack, fd, out).has_value();
    write_with_operation(pack, hits, out);
    return true;
}
