// The rules at a range: copying the file's bytes with the operation applied at every range.
#include "Asearch.h"
#include "write/apply_operation.h"
#include "write/byte_sink.h"
#include "write/hit_ranges.h"
#include "search/replacement_text.h"

operation_writer::operation_writer(const _pack& pack, byte_sink& out)
    : pack_(pack), out_(out), data_(pack.buffer->data), length_(pack.buffer->length) {}

// Applies the operation at one range whose begin is the current position; returns the
// position the walk goes on from.
file_offset operation_writer::apply_rule(file_offset p, file_offset end, const std::string* text) {
    const options& opts = pack_.opts;
    const auto put_text = [&](const std::string& typed) {
        const std::string& bytes = text ? *text : typed;
        out_.put(bytes.data(), bytes.size());
    };
    switch (opts.operates) {
    case operation_choice::replace:
        put_text(opts.replace_text);
        return end;
    case operation_choice::insert:
        if (opts.insert_option == insert_choice::before) {
            // Only the first byte is passed here, so a range that begins inside this one
            // still gets its own insertion.
            put_text(opts.insert_text);
            out_.put(data_ + p, 1);
            return p + 1;
        }
        if (opts.insert_option == insert_choice::after) {
            out_.put(data_ + p, static_cast<size_t>(end - p));
            put_text(opts.insert_text);
            return end;
        }
        out_.put(data_ + p, 1);
        return p + 1;
    default:  // Delete: Fill keeps the length with zero bytes, anything else removes
        if (opts.delete_option == delete_choice::fill) out_.put_zeros(static_cast<size_t>(end - p));
        return end;
    }
}

void operation_writer::place(file_offset begin, file_offset end, const std::string* text) {
    end = std::min(end, length_);
    // Ranges that begin inside a range already passed over are never visited.
    if (begin < at_ || begin >= end || out_.failed()) return;
    out_.put(data_ + at_, static_cast<size_t>(begin - at_));
    out_.place_begins(begin);
    at_ = apply_rule(begin, end, text);
    out_.place_ends(at_);
    if ((++applied_ & 0xFFF) == 0) asynchronous();
}

void operation_writer::finish() {
    if (at_ < length_ && !out_.failed()) out_.put(data_ + at_, static_cast<size_t>(length_ - at_));
    at_ = length_;
}

void write_with_operation(const _pack& pack, const std::vector<hit_range>& hits, byte_sink& out) {
    const bool own_texts = !pack.place_texts.empty();
    const std::string& typed = pack.opts.operates == operation_choice::insert ? pack.opts.insert_text
                                                                              : pack.opts.replace_text;
    operation_writer writer(pack, out);
    for (const hit_range& hit : hits) {
        if (out.failed()) break;
        writer.place(hit.begin, hit.end, own_texts ? &text_at_place(pack, hit.begin, typed) : nullptr);
    }
    writer.finish();
}
