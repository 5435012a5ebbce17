// The hosts' view of text encodings (Text_encoding.h).
#include "Text_encoding.h"

#include "text/decoded_text.h"
#include "text/text_detect.h"

bool text_encoding_known(const std::string& name) { return known_encoding(name); }

// An empty name (judge each file), "UTF-8" and "bytes" need no codec. The comparison is exact, so
// "utf8" counts as one that decodes.
bool text_encoding_decodes(const std::string& encoding) {
    return !encoding.empty() && encoding != "UTF-8" && encoding != "bytes";
}

int text_character_at(const std::string& encoding, const char* bytes, file_offset left, char32_t& code_point) {
    // A view asks for every character of its rows in one encoding.
    thread_local std::string last_name;
    // The codec is kept per thread so that reading one row does not take named's mutex for every
    // character. A null result is looked up again on the next call.
    thread_local std::shared_ptr<const text_codec> last;
    if (!last || encoding != last_name) {
        last = text_codec::named(encoding);
        last_name = encoding;
    }
    if (!last || left <= 0) return 0;
    const text_codec::unit unit = last->unit_at(reinterpret_cast<const unsigned char*>(bytes), left);
    // An invalid unit yields 0, the same as no character.
    if (unit.text[0] == text_codec::invalid_marker) return 0;
    const auto* text = reinterpret_cast<const unsigned char*>(unit.text);
    const int length = text[0] < 0x80 ? 1 : text[0] < 0xE0 ? 2 : text[0] < 0xF0 ? 3 : 4;
    // The mask 0x7F >> length keeps the lead byte's payload bits: 0x1F for 2 bytes, 0x0F for 3,
    // 0x07 for 4.
    code_point = length == 1 ? text[0] : text[0] & (0x7F >> length);
    for (int k = 1; k < length; ++k) code_point = (code_point << 6) | (text[k] & 0x3F);
    // The result is how many file bytes the character took, not its UTF-8 length.
    return unit.file_bytes;
}

std::string text_as_utf8(std::string_view bytes, const std::string& encoding) {
    if (!text_encoding_decodes(encoding)) return std::string(bytes);
    const file_text_form form = detect_text_form(bytes.data(), static_cast<file_offset>(bytes.size()), encoding);
    std::string_view text(bytes);
    std::string utf16_text;
    if (form.decoded) {
        text = std::string_view(form.decoded->data(), static_cast<size_t>(form.decoded->size()));
    } else if (const auto codec = text_codec::named(encoding)) {  // UTF-16: through iconv, for showing only
        const decoded_text whole(codec, bytes.data(), form.mark_length, static_cast<file_offset>(bytes.size()));
        utf16_text.assign(whole.data(), static_cast<size_t>(whole.size()));
        text = utf16_text;
    }
    std::string shown;
    shown.reserve(text.size());
    for (char c : text) {
        // Each invalid marker becomes U+REPLACEMENT CHARACTER, bytes EF BF BD, so the result is
        // valid UTF-8 for display.
        if (c == text_codec::invalid_marker) shown += "\xEF\xBF\xBD";
        else shown += c;
    }
    return shown;
}
