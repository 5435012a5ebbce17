// UTF-16 conversion of typed text.
#include "search/utf16_text.h"

namespace {

// The length of the valid UTF-8 sequence at `text[at]` and its code point; 0 when the
// bytes there are not one.
int utf8_sequence(std::string_view text, size_t at, char32_t& code_point) {
    const auto byte = [&](size_t k) { return static_cast<unsigned char>(text[at + k]); };
    const unsigned char lead = byte(0);
    int length;
    char32_t lowest;
    if (lead < 0x80) {
        code_point = lead;
        return 1;
    } else if ((lead & 0xE0) == 0xC0) {
        // A lead byte of the form 110xxxxx starts a two-byte sequence; `lowest` is the smallest
        // code point that length may encode, and the lead's low bits become the top of the code
        // point.
        length = 2, lowest = 0x80, code_point = lead & 0x1F;
    } else if ((lead & 0xF0) == 0xE0) {
        length = 3, lowest = 0x800, code_point = lead & 0x0F;
    } else if ((lead & 0xF8) == 0xF0) {
        length = 4, lowest = 0x10000, code_point = lead & 0x07;
    } else {
        return 0;
    }
    // A sequence cut off by the end of the text is invalid, so the caller takes its lead byte
    // alone.
    if (at + static_cast<size_t>(length) > text.size()) return 0;
    for (int k = 1; k < length; ++k) {
        if ((byte(static_cast<size_t>(k)) & 0xC0) != 0x80) return 0;
        code_point = (code_point << 6) | (byte(static_cast<size_t>(k)) & 0x3F);
    }
    const bool surrogate = code_point >= 0xD800 && code_point <= 0xDFFF;
    // Rejects overlong forms (C0 80 decodes to 0, below 0x80), UTF-16 surrogate halves and values
    // past U+10FFFF.
    if (code_point < lowest || code_point > 0x10FFFF || surrogate) return 0;
    return length;
}

}  // namespace

bool is_utf16(text_form form) { return form == text_form::utf16_le || form == text_form::utf16_be; }

std::u16string utf16_units(std::string_view text) {
    std::u16string units;
    units.reserve(text.size());
    for (size_t at = 0; at < text.size();) {
        char32_t code_point = 0;
        const int length = utf8_sequence(text, at, code_point);
        if (length == 0) {
            // An invalid byte becomes the unit of the same value, and only that byte is consumed:
            // for example, 0xFF gives U+00FF.
            units.push_back(static_cast<unsigned char>(text[at++]));
            continue;
        }
        at += static_cast<size_t>(length);
        if (code_point < 0x10000) {
            units.push_back(static_cast<char16_t>(code_point));
        } else {
            // Splits the code point into a surrogate pair: U+1F600 less 0x10000 is 0xF600, giving
            // 0xD800 + 0x3D = 0xD83D and 0xDC00 + 0x200 = 0xDE00.
            code_point -= 0x10000;
            units.push_back(static_cast<char16_t>(0xD800 + (code_point >> 10)));
            units.push_back(static_cast<char16_t>(0xDC00 + (code_point & 0x3FF)));
        }
    }
    return units;
}

std::string encoded_for(std::string_view text, text_form form) {
    if (!is_utf16(form)) return std::string(text);
    std::string bytes;
    for (char16_t unit : utf16_units(text)) {
        const char low = static_cast<char>(unit & 0xFF), high = static_cast<char>(unit >> 8);
        if (form == text_form::utf16_le) {
            bytes += low;
            bytes += high;
        } else {
            bytes += high;
            bytes += low;
        }
    }
    return bytes;
}

// Reads two bytes, so at least two must be readable at `bytes`.
char16_t unit_at(const char* bytes, text_form form) {
    const auto first = static_cast<unsigned char>(bytes[0]);
    const auto second = static_cast<unsigned char>(bytes[1]);
    return static_cast<char16_t>(form == text_form::utf16_le ? first | (second << 8)
                                                             : (first << 8) | second);
}
