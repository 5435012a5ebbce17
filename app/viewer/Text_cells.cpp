#include "Text_cells.h"

#include <QChar>

#include "Text_encoding.h"

namespace {

// Length of the valid UTF-8 sequence at p (within `available` bytes) and its code point;
// 0 when the bytes there do not form one.
int decode_utf8(const unsigned char* p, file_offset available, char32_t& code_point) {
    const unsigned char lead = p[0];
    int length = 0;
    unsigned char low = 0x80, high = 0xBF;  // allowed range of the second byte
    if (lead >= 0xC2 && lead <= 0xDF) {
        length = 2;
        code_point = lead & 0x1F;
    } else if (lead >= 0xE0 && lead <= 0xEF) {
        length = 3;
        code_point = lead & 0x0F;
        if (lead == 0xE0) low = 0xA0;       // no overlong forms
        if (lead == 0xED) high = 0x9F;      // no surrogates
    } else if (lead >= 0xF0 && lead <= 0xF4) {
        length = 4;
        code_point = lead & 0x07;
        if (lead == 0xF0) low = 0x90;
        if (lead == 0xF4) high = 0x8F;      // nothing above U+10FFFF
    } else {
        return 0;
    }
    if (available < length) return 0;
    for (int i = 1; i < length; ++i) {
        const unsigned char c = p[i];
        const unsigned char min = i == 1 ? low : 0x80;
        const unsigned char max = i == 1 ? high : 0xBF;
        if (c < min || c > max) return 0;
        code_point = (code_point << 6) | (c & 0x3F);
    }
    return length;
}

bool is_visible(char32_t code_point) {
    switch (QChar::category(code_point)) {
    case QChar::Other_Control:
    case QChar::Other_Format:
    case QChar::Other_Surrogate:
    case QChar::Other_PrivateUse:
    case QChar::Other_NotAssigned:
    case QChar::Separator_Line:
    case QChar::Separator_Paragraph:
        return false;
    default:
        return true;
    }
}

// Control bytes show as their symbols from the Control Pictures block (NUL as U+2400).
char32_t ascii_glyph(unsigned char byte, text_cell::kind_type& kind) {
    if (byte >= 0x20 && byte < 0x7F) {
        kind = text_cell::plain;
        return byte;
    }
    kind = text_cell::placeholder;
    return byte == 0x7F ? U'\u2421' : char32_t(0x2400 + byte);
}

}  // namespace

void DecodeRow(const char* data, file_offset begin, file_offset end, std::vector<text_cell>& out,
               const std::string& encoding) {
    out.clear();
    // UTF-16 and UTF-32 rows, split at line-end bytes, need not begin on a character: they
    // are shown byte by byte as before.
    const bool decoding = text_encoding_decodes(encoding) && encoding.rfind("UTF-", 0) != 0;
    const auto* bytes = reinterpret_cast<const unsigned char*>(data);
    file_offset at = begin;
    while (at < end) {
        const unsigned char byte = bytes[at];
        text_cell cell;
        cell.begin = at;
        if (byte == '\n' || byte == '\r') {
            cell.kind = text_cell::line_break;
            cell.end = at + 1;
        } else if (byte < 0x80 && !decoding) {
            cell.glyph = ascii_glyph(byte, cell.kind);
            cell.end = at + 1;
        } else {
            char32_t code_point = 0;
            const int length = decoding ? text_character_at(encoding, data + at, end - at, code_point)
                                        : decode_utf8(bytes + at, end - at, code_point);
            if (length > 0 && code_point < 0x80) {
                cell.glyph = ascii_glyph(static_cast<unsigned char>(code_point), cell.kind);
                cell.end = at + length;
                out.push_back(cell);
                at = cell.end;
                continue;
            }
            if (length > 0 && is_visible(code_point)) {
                cell.glyph = code_point;
                cell.end = at + length;
            } else {
                // Not shown as a character: one placeholder per byte of the sequence.
                const file_offset stop = at + (length > 0 ? length : 1);
                for (; at < stop; ++at) {
                    out.push_back({invalid_byte_glyph, at, at + 1, text_cell::placeholder});
                }
                continue;
            }
        }
        out.push_back(cell);
        at = cell.end;
    }
}

char32_t FallbackGlyph(unsigned char first_byte, char32_t glyph) {
    if (glyph == invalid_byte_glyph) return U'?';
    if (first_byte == '\t') return U'\u00BB';  // »
    if (first_byte == 0) return U'\u00A4';     // ¤
    return U'\u00B7';                          // ·
}
