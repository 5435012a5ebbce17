// Decoding keeps no per-character map: a mark about every 256 file bytes records where a
// unit begins in both, and an offset between marks is found by decoding from the mark again.
#include "text/decoded_text.h"

#include <algorithm>
#include <cstring>

namespace {

constexpr file_offset mark_spacing = 256;
// No unit decodes to more text bytes than this per file byte (a one-byte character to a
// three-byte UTF-8 one), nor to more than a unit's whole text.
constexpr file_offset most_text_per_byte = 3;

}  // namespace

decoded_text::decoded_text(std::shared_ptr<const text_codec> codec, const char* file, file_offset first,
                           file_offset length)
    : codec_(std::move(codec)), file_(reinterpret_cast<const unsigned char*>(file)), first_(first), length_(length) {
    // Pages of the block are touched only as far as the text reaches.
    text_.reset(new char[static_cast<size_t>((length - first) * most_text_per_byte + sizeof(text_codec::unit::text))]);
    marks_.reserve(static_cast<size_t>((length - first) / mark_spacing + 1));
    char* out = text_.get();
    const bool ascii = codec_->ascii_compatible();
    file_offset at = first;
    file_offset next_mark = first;
    while (at < length) {
        if (at >= next_mark) {
            marks_.push_back({at, out - text_.get()});
            next_mark = at + mark_spacing;
        }
        if (ascii && file_[at] < 0x80) {  // a run of ASCII, copied up to the next mark
            const file_offset stop = std::min(length, next_mark);
            file_offset end = at + 1;
            while (end < stop && file_[end] < 0x80) ++end;
            std::memcpy(out, file_ + at, static_cast<size_t>(end - at));
            out += end - at;
            at = end;
            continue;
        }
        const text_codec::unit unit = codec_->unit_at(file_ + at, length - at);
        std::memcpy(out, unit.text, unit.text_bytes);
        out += unit.text_bytes;
        at += unit.file_bytes;
        invalid_units_ += unit.text[0] == text_codec::invalid_marker;
    }
    size_ = out - text_.get();
    if (marks_.empty()) marks_.push_back({first, 0});
}

template <class Before, class Stop>
decoded_text::mark decoded_text::walk(const Before& is_before, const Stop& stop, mark& hint) const {
    auto after = std::upper_bound(marks_.begin(), marks_.end(), 0, [&](int, const mark& m) { return !is_before(m); });
    mark at = after == marks_.begin() ? marks_.front() : *std::prev(after);
    if (hint.file > at.file && is_before(hint)) at = hint;
    while (at.file < length_) {
        const text_codec::unit unit = codec_->unit_at(file_ + at.file, length_ - at.file);
        if (stop(at, unit)) break;
        at.file += unit.file_bytes;
        at.text += unit.text_bytes;
    }
    hint = at;
    return at;
}

file_offset decoded_text::text_from(file_offset file_at, mark& hint) const {
    if (file_at >= length_) return size_;
    return walk([&](const mark& m) { return m.file <= file_at; },
                [&](const mark& m, const text_codec::unit&) { return m.file >= file_at; }, hint)
        .text;
}

file_offset decoded_text::text_to(file_offset file_at, mark& hint) const {
    if (file_at >= length_) return size_;
    return walk([&](const mark& m) { return m.file <= file_at; },
                [&](const mark& m, const text_codec::unit& unit) { return m.file + unit.file_bytes > file_at; },
                hint)
        .text;
}

file_offset decoded_text::cursor::file_at(file_offset text_at, bool end) {
    const decoded_text& t = text_;
    if (text_at >= t.size_) return t.length_;
    if (at_.text > text_at || text_at - at_.text > 2 * mark_spacing) {
        auto after = std::upper_bound(t.marks_.begin(), t.marks_.end(), text_at,
                                      [](file_offset text, const mark& m) { return text < m.text; });
        const mark& last = after == t.marks_.begin() ? t.marks_.front() : *std::prev(after);
        if (last.file > at_.file || at_.text > text_at) at_ = last;
    }
    const bool ascii = t.codec_->ascii_compatible();
    while (at_.file < t.length_) {
        if (ascii && t.file_[at_.file] < 0x80) {  // ASCII: a byte of the file is a byte of the text
            const file_offset limit = std::min(t.length_, at_.file + (text_at - at_.text));
            file_offset run_end = at_.file;
            while (run_end < limit && t.file_[run_end] < 0x80) ++run_end;
            at_.text += run_end - at_.file;
            at_.file = run_end;
            if (at_.text == text_at) return at_.file;
            if (run_end < limit || run_end == t.length_) continue;
        }
        const text_codec::unit unit = t.codec_->unit_at(t.file_ + at_.file, t.length_ - at_.file);
        if (at_.text + unit.text_bytes > text_at) return end && at_.text < text_at ? at_.file + unit.file_bytes : at_.file;
        at_.file += unit.file_bytes;
        at_.text += unit.text_bytes;
    }
    return t.length_;
}
