// A legacy text encoding (Latin-1, Windows-1252, Shift-JIS, EUC-JP, GBK, Big5, KOI8-R,
// UTF-32, ...): decoding a file's bytes to UTF-8, and encoding UTF-8 text back into it.
// Conversion is glibc's iconv; its results are kept in tables per encoding, so that a file
// is decoded by table lookups rather than a call per character.
#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "file_offset.h"

// Thrown when a text holds a character the file's encoding has no bytes for. `what`
// names the character and the encoding.
struct cannot_encode {
    std::string what;
};

class text_codec {
public:
    // What one unit of the file decodes to: a character of `file_bytes` bytes, or (with
    // file_bytes 0) no character: an invalid byte, or a sequence the tables do not hold.
    struct unit {
        uint8_t file_bytes = 0;
        uint8_t text_bytes = 0;
        char text[6] = {};
    };

    // The codec of an encoding iconv knows by `name`; null for an unknown name, and for
    // encodings that carry a state from character to character (ISO-2022-*, UTF-7, HZ),
    // which cannot be decoded piece by piece. Codecs are made once and shared.
    static std::shared_ptr<const text_codec> named(const std::string& name);

    const std::string& name() const { return name_; }

    // The unit at `bytes` (`left` bytes on). An invalid one takes one byte and decodes to
    // the marker byte 0xFF, which is no part of any UTF-8 text, so no term finds it.
    // A one-byte character is a table lookup here; longer units are looked up further on.
    unit unit_at(const unsigned char* bytes, file_offset left) const {
        const unit& one = single_[bytes[0]];
        if (one.file_bytes != 0) [[likely]] return one;
        return longer_unit_at(bytes, left);
    }

    // Whether bytes 0x00 to 0x7F stand for ASCII, so that runs of them are copied as they are.
    bool ascii_compatible() const { return ascii_compatible_; }

    // `text` (UTF-8) in this encoding. Throws cannot_encode for a character it lacks; an
    // invalid UTF-8 byte in `text` is written as it is.
    std::string encode(std::string_view text) const;

    static constexpr char invalid_marker = '\xFF';

    explicit text_codec(std::string name);

private:
    unit longer_unit_at(const unsigned char* bytes, file_offset left) const;
    unit decode_slowly(const unsigned char* bytes, file_offset left) const;

    std::string name_;
    bool ascii_compatible_ = false;
    std::array<unit, 256> single_{};        // file_bytes 0: a lead byte (see pairs_) or invalid
    std::array<bool, 256> lead_{};          // the byte begins a longer sequence
    std::vector<unit> pairs_;               // 65536 two-byte units; file_bytes 0: longer or invalid
};
