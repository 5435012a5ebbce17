// Table-driven decoding: iconv tells once per encoding what every byte and every two-byte
// sequence decodes to; a file is then decoded by lookups, and only longer sequences (EUC-JP's
// three-byte forms, GB18030's four-byte ones, UTF-32) go through iconv one by one.
#include "text/text_codec.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <map>
#include <mutex>

#include "text/iconv_handle.h"

namespace {

// decode_one copies into a buffer of this size, so no caller may pass a count above it;
// decode_slowly caps its tries here.
constexpr size_t longest_sequence = 8;

// incomplete is iconv's EINVAL: the bytes so far begin a longer sequence. invalid covers every
// other failure, including E2BIG when the UTF-8 form does not fit the unit's six text bytes.
enum class outcome { decoded, incomplete, invalid };

// Decodes exactly `count` bytes as one unit with `handle`.
outcome decode_one(iconv_t handle, const unsigned char* bytes, size_t count, text_codec::unit& into) {
    // The handle is shared by every call on this thread, so any state a previous conversion left
    // is cleared first.
    iconv(handle, nullptr, nullptr, nullptr, nullptr);
    char input[longest_sequence];
    std::memcpy(input, bytes, count);
    char* in = input;
    size_t in_left = count;
    char* out = into.text;
    size_t out_left = sizeof into.text;
    if (iconv(handle, &in, &in_left, &out, &out_left) == static_cast<size_t>(-1))
        return errno == EINVAL ? outcome::incomplete : outcome::invalid;
    // A unit must use all `count` bytes and yield at least one UTF-8 byte, so a decoded unit
    // always has text_bytes of 1 or more.
    if (in_left != 0 || out == into.text) return outcome::invalid;
    into.file_bytes = static_cast<uint8_t>(count);
    into.text_bytes = static_cast<uint8_t>(out - into.text);
    return outcome::decoded;
}

// file_bytes 1 lets the caller step past one bad byte; text_bytes 1 makes the marker the unit's
// whole text.
text_codec::unit invalid_unit() {
    text_codec::unit marker;
    marker.file_bytes = 1;
    marker.text_bytes = 1;
    marker.text[0] = text_codec::invalid_marker;
    return marker;
}

// Encodings whose bytes mean different characters depending on what came before.
bool carries_state(std::string name) {
    // Upper-cased so that spellings such as "iso-2022-jp" or "utf-7" match.
    std::transform(name.begin(), name.end(), name.begin(), [](unsigned char c) { return std::toupper(c); });
    return name.find("2022") != std::string::npos || name.find("UTF-7") != std::string::npos ||
           name.find("UTF7") != std::string::npos || name == "HZ" || name.rfind("HZ-", 0) == 0;
}

// The code point of the UTF-8 character at `text` (`left` bytes), and its length; 0 when
// the bytes there are no valid character.
size_t character_at(const unsigned char* text, size_t left, char32_t& code_point) {
    // 0xxxxxxx gives 1, 110xxxxx gives 2, 1110xxxx gives 3, 11110xxx gives 4; a continuation byte
    // or a lead of 0xF8 or above gives 0.
    const unsigned char lead = text[0];
    const size_t length = lead < 0x80 ? 1 : (lead & 0xE0) == 0xC0 ? 2 : (lead & 0xF0) == 0xE0 ? 3
                        : (lead & 0xF8) == 0xF0 ? 4 : 0;
    if (length == 0 || length > left) return 0;
    // Keeps the lead byte's payload bits: for length 3 the mask is 0x3F >> 2 = 0x0F, so lead 0xE2
    // gives 0x02.
    code_point = length == 1 ? lead : lead & (0x3F >> (length - 1));
    for (size_t k = 1; k < length; ++k) {
        if ((text[k] & 0xC0) != 0x80) return 0;
        // For E2 82 AC: 0x02, then (0x02 << 6) | 0x02 = 0x82, then (0x82 << 6) | 0x2C = 0x20AC.
        code_point = (code_point << 6) | (text[k] & 0x3F);
    }
    return length;
}

}  // namespace

// Asks iconv about each of the 256 bytes; a byte it reports as incomplete is a lead byte, and only
// lead bytes get rows in the pair table.
text_codec::text_codec(std::string name) : name_(std::move(name)) {
    const iconv_t handle = iconv_handle("UTF-8", name_);
    ascii_compatible_ = true;
    for (int b = 0; b < 256; ++b) {
        const auto byte = static_cast<unsigned char>(b);
        const outcome got = decode_one(handle, &byte, 1, single_[b]);
        // A failed byte is reset to an empty unit so that file_bytes 0 sends unit_at on to
        // longer_unit_at.
        if (got != outcome::decoded) single_[b] = {};
        lead_[b] = got == outcome::incomplete;
        // Every byte below 0x80 must decode to exactly itself. A UTF-32 codec, for example, fails
        // here because byte 0x41 alone is incomplete.
        if (b < 0x80 && !(got == outcome::decoded && single_[b].text_bytes == 1 && single_[b].text[0] == b))
            ascii_compatible_ = false;
    }
    // Single-byte encodings have no lead byte. pairs_ then stays empty, and longer_unit_at never
    // indexes it because lead_ is all false.
    if (std::none_of(lead_.begin(), lead_.end(), [](bool lead) { return lead; })) return;
    pairs_.resize(65536);
    for (int lead = 0; lead < 256; ++lead) {
        if (!lead_[lead]) continue;
        for (int trail = 0; trail < 256; ++trail) {
            const unsigned char pair[2] = {static_cast<unsigned char>(lead), static_cast<unsigned char>(trail)};
            // The index is lead * 256 + trail, so bytes 0x82 0xA0 land at 0x82A0.
            unit& entry = pairs_[static_cast<size_t>(lead << 8 | trail)];
            // Pairs that are still incomplete, such as the first two bytes of a GB18030 four-byte
            // form, are left empty and fall through to decode_slowly.
            if (decode_one(handle, pair, 2, entry) != outcome::decoded) entry = {};
        }
    }
}

// The cache is keyed by the name exactly as spelled. A null result is cached too, so iconv is
// asked about an unknown or stateful name only once.
std::shared_ptr<const text_codec> text_codec::named(const std::string& name) {
    static std::mutex guard;
    static std::map<std::string, std::shared_ptr<const text_codec>> made;
    std::lock_guard<std::mutex> lock(guard);
    if (auto known = made.find(name); known != made.end()) return known->second;
    std::shared_ptr<const text_codec> codec;
    // Both directions must exist, because encode converts back from UTF-8 with the same name.
    if (!carries_state(name) && iconv_handle("UTF-8", name) != reinterpret_cast<iconv_t>(-1) &&
        iconv_handle(name, "UTF-8") != reinterpret_cast<iconv_t>(-1))
        codec = std::make_shared<const text_codec>(name);
    made.emplace(name, codec);
    return codec;
}

text_codec::unit text_codec::longer_unit_at(const unsigned char* bytes, file_offset left) const {
    if (!lead_[bytes[0]]) return invalid_unit();
    // With one byte left no pair can be read. decode_slowly then gets most = 1, tries nothing and
    // returns the invalid marker.
    if (left >= 2) {
        const unit& two = pairs_[static_cast<size_t>(bytes[0] << 8 | bytes[1])];
        if (two.file_bytes != 0) return two;
    }
    return decode_slowly(bytes, left);
}

// Lengths grow while iconv reports incomplete. For a GB18030 four-byte form, counts 2 and 3 are
// incomplete and count 4 decodes; an invalid answer stops the loop at once.
text_codec::unit text_codec::decode_slowly(const unsigned char* bytes, file_offset left) const {
    const iconv_t handle = iconv_handle("UTF-8", name_);
    const size_t most = std::min<size_t>(longest_sequence, static_cast<size_t>(left));
    unit got;
    for (size_t count = 2; count <= most; ++count) {
        const outcome tried = decode_one(handle, bytes, count, got);
        if (tried == outcome::decoded) return got;
        if (tried == outcome::invalid) break;
    }
    return invalid_unit();
}

std::string text_codec::encode(std::string_view text) const {
    const iconv_t handle = iconv_handle(name_, "UTF-8");
    std::string bytes;
    char* in = const_cast<char*>(text.data());
    size_t in_left = text.size();
    char buffer[256];
    while (in_left > 0) {
        char* out = buffer;
        size_t out_left = sizeof buffer;
        const size_t done = iconv(handle, &in, &in_left, &out, &out_left);
        // errno is read before append, which may allocate and change it.
        const int error = done == static_cast<size_t>(-1) ? errno : 0;
        bytes.append(buffer, static_cast<size_t>(out - buffer));
        // E2BIG only means the 256-byte buffer filled; its bytes are already appended, so the loop
        // converts on.
        if (error == 0 || error == E2BIG) continue;
        char32_t code_point = 0;
        const auto* at = reinterpret_cast<const unsigned char*>(in);
        const size_t length = character_at(at, in_left, code_point);
        // A UTF-8 sequence cut off by the end of `text` (iconv's EINVAL) also fails character_at's
        // length check, so it is passed through one byte at a time.
        if (length == 0) {  // not UTF-8 at all: the byte goes in as it is
            bytes += *in++;
            --in_left;
            iconv(handle, nullptr, nullptr, nullptr, nullptr);
            continue;
        }
        char named[16];
        // For example é gives "U+00E9", and a code point above 0xFFFF prints more digits, as in
        // "U+1F600".
        std::snprintf(named, sizeof named, "U+%04X", static_cast<unsigned>(code_point));
        throw cannot_encode{"\"" + std::string(in, length) + "\" (" + named + ") in " + name_};
    }
    char* out = buffer;
    size_t out_left = sizeof buffer;
    iconv(handle, nullptr, nullptr, &out, &out_left);  // the shift back, for encodings that need one
    bytes.append(buffer, static_cast<size_t>(out - buffer));
    return bytes;
}
