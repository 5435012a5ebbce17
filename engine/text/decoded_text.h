// A file's text decoded to UTF-8, and the way back from its offsets to the file's.
#pragma once

#include <memory>
#include <utility>
#include <vector>

#include "file_offset.h"
#include "text/text_codec.h"

class decoded_text {
public:
    // Decodes the file's bytes from `first` (after a byte-order mark) to `length`.
    decoded_text(std::shared_ptr<const text_codec> codec, const char* file, file_offset first, file_offset length);

    const text_codec& codec() const { return *codec_; }
    const char* data() const { return text_.get(); }
    file_offset size() const { return size_; }
    // How many bytes did not decode (each became the codec's invalid marker).
    file_offset invalid_units() const { return invalid_units_; }

    // Where a unit begins, in the file and in the text. The lookups below take one as a
    // hint and leave their answer in it: offsets asked for in rising order are then found
    // by walking on from the last one.
    struct mark {
        file_offset file = 0;
        file_offset text = 0;
    };

    // The text offset of the first unit that begins at or after `file_at` (`file_at` is
    // clamped to the decoded bytes).
    file_offset text_from(file_offset file_at, mark& hint) const;
    // The text offset after the last unit that ends at or before `file_at`.
    file_offset text_to(file_offset file_at, mark& hint) const;
    // Leads text offsets back to the file: the file offset of the unit that holds text
    // offset `text_at` (or of the end, for the text's size), its first byte, or with `end`
    // set the byte after it when `text_at` lies inside it. Offsets asked for in rising order
    // are found in one walk on from the last (runs of ASCII taken whole); one far ahead or
    // behind starts from the nearest mark.
    class cursor {
    public:
        explicit cursor(const decoded_text& text) : text_(text), at_(text.marks_.front()) {}
        file_offset file_at(file_offset text_at, bool end);

    private:
        const decoded_text& text_;
        mark at_;
    };

private:
    // Walks the units from the last mark (or the hint) for which `is_before` holds,
    // calling `stop(at, unit)` with each until it says so; returns the place it stopped.
    template <class Before, class Stop>
    mark walk(const Before& is_before, const Stop& stop, mark& hint) const;

    std::shared_ptr<const text_codec> codec_;
    const unsigned char* file_;
    file_offset first_;
    file_offset length_;
    std::unique_ptr<char[]> text_;
    file_offset size_ = 0;
    file_offset invalid_units_ = 0;
    std::vector<mark> marks_;  // one about every mark_spacing file bytes
};
