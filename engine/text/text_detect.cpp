/*
 * Decides how a file's bytes are read: as plain bytes, as UTF-8, as UTF-16, or decoded to UTF-8
 * through a text_codec. detect_text_form either follows an encoding the user forced or hands the
 * file to judged_form. judged_form tries, in order, byte-order marks, a UTF-8 check on the first
 * judged_bytes, a zero-byte test, and finally uchardet's proposal on the first detected_bytes. A
 * proposal is kept only when decoded_form finds few invalid units across the whole file; otherwise
 * the file falls back to bytes. The remaining functions tell which encoding a job reads in and
 * which names are accepted.
 */
#include "text/text_detect.h"

#include <uchardet/uchardet.h>

#include <algorithm>
#include <cstring>
#include <memory>

#include "text/decoded_text.h"

namespace {

// The cast to unsigned char keeps toupper from receiving a negative char.
std::string upper(std::string name) {
    std::transform(name.begin(), name.end(), name.begin(), [](unsigned char c) { return std::toupper(c); });
    return name;
}

// The length is checked first so that memcmp never reads past a short file.
bool starts_with(const char* data, file_offset length, const char* mark, file_offset mark_length) {
    return length >= mark_length && std::memcmp(data, mark, static_cast<size_t>(mark_length)) == 0;
}

const char utf8_mark[] = "\xEF\xBB\xBF";
const char utf16le_mark[] = "\xFF\xFE";
const char utf16be_mark[] = "\xFE\xFF";
// The UTF-32LE mark begins with the UTF-16LE mark, which is why judged_form tests the four-byte
// marks first.
const char utf32le_mark[] = "\xFF\xFE\x00\x00";
const char utf32be_mark[] = "\x00\x00\xFE\xFF";

// Whether the bytes are UTF-8, a sequence cut by the end of a longer file allowed.
bool valid_utf8(const unsigned char* bytes, file_offset count, bool cut) {
    file_offset at = 0;
    while (at < count) {
        // Eight bytes with every top bit clear are all ASCII. Otherwise only the byte at `at` is
        // checked, and the next pass tries eight again.
        if (at + 8 <= count) {  // eight ASCII bytes at a time
            uint64_t word;
            std::memcpy(&word, bytes + at, 8);
            if ((word & 0x8080808080808080ULL) == 0) {
                at += 8;
                continue;
            }
        }
        const unsigned char lead = bytes[at];
        if (lead < 0x80) {
            ++at;
            continue;
        }
        int length;
        unsigned char low = 0x80, high = 0xBF;  // the range of the second byte
        if (lead >= 0xC2 && lead <= 0xDF) length = 2;
        else if (lead >= 0xE0 && lead <= 0xEF) length = 3, low = lead == 0xE0 ? 0xA0 : 0x80, high = lead == 0xED ? 0x9F : 0xBF;
        else if (lead >= 0xF0 && lead <= 0xF4) length = 4, low = lead == 0xF0 ? 0x90 : 0x80, high = lead == 0xF4 ? 0x8F : 0xBF;
        else return false;
        for (int k = 1; k < length; ++k) {
            // Example: a 1 MiB sample ending after E2 82 is valid when the file goes on. When the
            // sample is the whole file, the sequence is truly cut, so the result is false.
            if (at + k >= count) return cut;
            const unsigned char next = bytes[at + k];
            if (k == 1 ? (next < low || next > high) : (next & 0xC0) != 0x80) return false;
        }
        at += length;
    }
    return true;
}

file_text_form bytes_form(const char* encoding, int32_t mark = 0) {
    file_text_form form;
    // mark_length is the number of leading bytes to skip, such as 3 for a UTF-8 mark.
    form.mark_length = mark;
    form.encoding = encoding;
    return form;
}

file_text_form utf16_form(bool little, const char* data, file_offset length) {
    file_text_form form;
    form.form = little ? text_form::utf16_le : text_form::utf16_be;
    // A forced UTF-16LE file without a mark gets mark_length 0, so its first two bytes are read as
    // text.
    form.mark_length = starts_with(data, length, little ? utf16le_mark : utf16be_mark, 2) ? 2 : 0;
    form.encoding = little ? "UTF-16LE" : "UTF-16BE";
    return form;
}

// The file decoded in `codec` after `mark` bytes; when `strict`, a file with more than one
// invalid sequence per 1000 bytes is bytes instead (the detector guessed wrong).
file_text_form decoded_form(const std::shared_ptr<const text_codec>& codec, const char* data, file_offset length,
                            int32_t mark, bool strict) {
    // The whole file is decoded, not just the sample, so every invalid unit in it counts.
    auto text = std::make_shared<const decoded_text>(codec, data, mark, length);
    // A file of 100000 bytes may hold 100 invalid units, since 100 × 1000 is not above 100000; a
    // 101st makes it bytes.
    if (strict && text->invalid_units() * 1000 > length) return bytes_form("bytes");
    file_text_form form;
    form.form = text_form::decoded;
    form.mark_length = mark;
    form.encoding = codec->name();
    form.decoded = std::move(text);
    return form;
}

file_text_form utf32_form(bool little, const char* data, file_offset length, bool strict) {
    const int32_t mark = starts_with(data, length, little ? utf32le_mark : utf32be_mark, 4) ? 4 : 0;
    return decoded_form(text_codec::named(little ? "UTF-32LE" : "UTF-32BE"), data, length, mark, strict);
}

// The detector's proposal for a sample, as a codec; null when it has none it is sure of,
// or proposes a UTF form (which the marks and the UTF-8 check have ruled out already).
std::shared_ptr<const text_codec> proposed_codec(const char* data, file_offset count) {
    // The deleter frees the detector on every return path.
    const std::unique_ptr<uchardet, void (*)(uchardet_t)> detector(uchardet_new(), uchardet_delete);
    if (!detector || uchardet_handle_data(detector.get(), data, static_cast<size_t>(count)) != 0) return nullptr;
    uchardet_data_end(detector.get());
    std::string name = upper(uchardet_get_charset(detector.get()));
    // Pure ASCII would already have passed valid_utf8, so an answer of ASCII or a UTF form adds
    // nothing.
    if (name.empty() || name == "ASCII" || name.rfind("UTF-", 0) == 0) return nullptr;
    // The Shift-JIS text files hold is Windows' form of it, where 0x5C is the backslash
    // (the strict table reads it as a yen sign).
    if (name == "SHIFT_JIS") name = "CP932";
    return text_codec::named(name);
}

file_text_form judged_form(const char* data, file_offset length) {
    // A mark counts only when the length fits the unit size. A six-byte file starting FF FE 00 00
    // is not UTF-32, since 6 % 4 ≠ 0, and is taken as UTF-16LE instead.
    if (length >= 4 && length % 4 == 0) {
        if (starts_with(data, length, utf32le_mark, 4)) return utf32_form(true, data, length, false);
        if (starts_with(data, length, utf32be_mark, 4)) return utf32_form(false, data, length, false);
    }
    if (length % 2 == 0) {
        if (starts_with(data, length, utf16le_mark, 2)) return utf16_form(true, data, length);
        if (starts_with(data, length, utf16be_mark, 2)) return utf16_form(false, data, length);
    }
    if (starts_with(data, length, utf8_mark, 3)) return bytes_form("UTF-8", 3);
    const file_offset sample = std::min(length, judged_bytes);
    // sample < length tells valid_utf8 that a sequence cut at the sample's end may continue in the
    // file.
    if (valid_utf8(reinterpret_cast<const unsigned char*>(data), sample, sample < length)) return bytes_form("UTF-8");
    // A zero byte in a file without marks is taken as binary, and no detector is consulted.
    if (std::memchr(data, 0, static_cast<size_t>(sample))) return bytes_form("bytes");
    const std::shared_ptr<const text_codec> codec = proposed_codec(data, std::min(sample, detected_bytes));
    // Strict: a guessed encoding must decode with few invalid units.
    return codec ? decoded_form(codec, data, length, 0, true) : bytes_form("bytes");
}

}  // namespace

file_text_form detect_text_form(const char* data, file_offset length, const std::string& forced) {
    const std::string name = upper(forced);
    if (name.empty() || name == "AUTO") return judged_form(data, length);
    if (name == "BYTES") return bytes_form("bytes");
    if (name == "UTF-8" || name == "UTF8")
        return bytes_form("UTF-8", starts_with(data, length, utf8_mark, 3) ? 3 : 0);
    if (name == "UTF-16LE" || name == "UTF-16BE") return utf16_form(name == "UTF-16LE", data, length);
    // A UTF-16 file is little-endian only when it has the little-endian mark; with no mark it is
    // read big-endian.
    if (name == "UTF-16") return utf16_form(starts_with(data, length, utf16le_mark, 2), data, length);
    if (name == "UTF-32LE" || name == "UTF-32BE") return utf32_form(name == "UTF-32LE", data, length, false);
    if (name == "UTF-32") return utf32_form(starts_with(data, length, utf32le_mark, 4), data, length, false);
    // The name is passed as given, not upper-cased, and decoding is not strict: a forced encoding
    // is kept however many invalid units the file has.
    const std::shared_ptr<const text_codec> codec = text_codec::named(forced);
    return codec ? decoded_form(codec, data, length, 0, false) : bytes_form("bytes");
}

std::string encoding_to_read(const options& opts) {
    if (!opts.encoding.empty()) return opts.encoding;
    if (opts.file_format == file_format_choice::binary) return "bytes";
    bool texts_utf8 = is_utf8(opts.replace_text) && is_utf8(opts.insert_text);
    // The terms are checked only when text_type is not particular; the replacement and inserted
    // text are always checked.
    if (opts.text_type != text_type_choice::particular)
        for (const _string& term : opts.terms) texts_utf8 = texts_utf8 && is_utf8(term.text);
    return texts_utf8 ? std::string() : "bytes";
}

bool is_utf8(std::string_view text) {
    return valid_utf8(reinterpret_cast<const unsigned char*>(text.data()), static_cast<file_offset>(text.size()), false);
}

bool known_encoding(const std::string& name) {
    const std::string spelled = upper(name);
    // Any other name must pass text_codec::named, which turns away names iconv does not know and
    // encodings that carry state.
    if (spelled.empty() || spelled == "AUTO" || spelled == "BYTES") return true;
    for (const char* utf : {"UTF-8", "UTF8", "UTF-16", "UTF-16LE", "UTF-16BE", "UTF-32", "UTF-32LE", "UTF-32BE"})
        if (spelled == utf) return true;
    return text_codec::named(name) != nullptr;
}
