// The rules at a range: copying the file's bytes with the operation applied at every range.
#include "Asearch.h"
#include "write/apply_operation.h"
#include "write/byte_sink.h"
#include "write/hit_ranges.h"
#include "search/replacement_text.h"

namespace {

void put_text(byte_sink& out, const std::string& text) { out.put(text.data(), text.size()); }

// Applies the operation at one range whose begin is the current position; returns the
// position the walk goes on from.
file_offset apply_rule(const _pack& pack, const char* data, const hit_range& hit,
                   byte_sink& out) {
    const options& opts = pack.opts;
    const file_offset p = hit.begin;
    switch (opts.operates) {
    case operation_choice::replace:
        put_text(out, text_at_place(pack, p, opts.replace_text));
        return hit.end;
    case operation_choice::insert:
        if (opts.insert_option == insert_choice::before) {
            // Only the first byte is passed here, so a range that begins inside this one
            // still gets its own insertion.
            put_text(out, text_at_place(pack, p, opts.insert_text));
            out.put(data + p, 1);
            return p + 1;
        }
        if (opts.insert_option == insert_choice::after) {
            out.put(data + p, static_cast<size_t>(hit.end - p));
            put_text(out, text_at_place(pack, p, opts.insert_text));
            return hit.end;
        }
        out.put(data + p, 1);
        return p + 1;
    default:  // Delete: Fill keeps the length with zero bytes, anything else removes
        if (opts.delete_option == delete_choice::fill) out.put_zeros(static_cast<size_t>(hit.end - p));
        return hit.end;
    }
}

}  // namespace

void write_with_operation(const _pack& pack, const std::vector<hit_range>& hits, byte_sink& out) {
    const char* data = pack.buffer->data;
    const file_offset length = pack.buffer->length;
    file_offset p = 0;
    size_t next = 0;
    while (p < length && !out.failed()) {
        // Ranges that begin inside a range already passed over are never visited.
        while (next < hits.size() && hits[next].begin < p) ++next;
        if (next == hits.size()) {
            out.put(data + p, static_cast<size_t>(length - p));
            break;
        }
        const hit_range& hit = hits[next++];
        out.put(data + p, static_cast<size_t>(hit.begin - p));
        out.place_begins(hit.begin);
        p = apply_rule(pack, data, hit, out);
        out.place_ends(p);
        if ((next & 0xFFF) == 0) asynchronous();
    }
}
