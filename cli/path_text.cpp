/*
 * Turns raw path bytes into display forms: a backslash-escaped single line, a git-style diff name,
 * a UTF-8 check and base64. utf8_length_at drives both is_utf8 and with_bytes_escaped, which
 * copies valid multi-byte characters through and passes every other byte to a per-format callback
 * that writes its escape.
 */
#include "path_text.h"

#include <cstdint>
#include <cstdio>

// Requires at < text.size(). A lone continuation byte (0x80–0xBF), the overlong leads 0xC0/0xC1
// and leads from 0xF5 up all give 0.
size_t utf8_length_at(std::string_view text, size_t at) {
    const auto byte = [&](size_t k) { return static_cast<unsigned char>(text[k]); };
    const unsigned char lead = byte(at);
    if (lead < 0x80) return 1;
    size_t length;
    unsigned char low = 0x80, high = 0xBF;  // allowed range of the first continuation byte
    if (lead >= 0xC2 && lead <= 0xDF) length = 2;
    else if (lead >= 0xE0 && lead <= 0xEF) {
        length = 3;
        if (lead == 0xE0) low = 0xA0;   // no overlong forms
        if (lead == 0xED) high = 0x9F;  // no surrogates
    } else if (lead >= 0xF0 && lead <= 0xF4) {
        length = 4;
        // 0xF0 needs 0x90 or more to avoid overlong forms, and 0xF4 stops at 0x8F to keep code
        // points at or below U+10FFFF.
        if (lead == 0xF0) low = 0x90;
        if (lead == 0xF4) high = 0x8F;
    } else {
        return 0;
    }
    // A sequence cut off by the end of the text counts as invalid, so no byte past the end is
    // read.
    if (at + length > text.size()) return 0;
    if (byte(at + 1) < low || byte(at + 1) > high) return 0;
    for (size_t k = 2; k < length; ++k)
        if (byte(at + k) < 0x80 || byte(at + k) > 0xBF) return 0;
    return length;
}

namespace {

void append_hex_escape(std::string& out, unsigned char byte) {
    // "\xHH" or "\NNN" plus the terminator is five bytes, well within eight.
    char escape[8];
    std::snprintf(escape, sizeof escape, "\\x%02X", byte);
    out += escape;
}

void append_octal_escape(std::string& out, unsigned char byte) {
    char escape[8];
    std::snprintf(escape, sizeof escape, "\\%03o", byte);
    out += escape;
}

// `text` with printable UTF-8 characters kept as they are and every other byte (ASCII,
// a byte that is not UTF-8, or either byte of a C1 control character, which a terminal
// would obey) handed to `put`.
template <class Put>
std::string with_bytes_escaped(std::string_view text, const Put& put) {
    std::string out;
    out.reserve(text.size());
    for (size_t at = 0; at < text.size();) {
        const unsigned char byte = static_cast<unsigned char>(text[at]);
        const size_t length = utf8_length_at(text, at);
        // Length 2 guarantees text[at + 1] exists; C2 80 to C2 9F encode U+0080 to U+009F.
        const bool c1_control = length == 2 && byte == 0xC2 && static_cast<unsigned char>(text[at + 1]) < 0xA0;
        if (length > 1 && !c1_control) {
            out.append(text.substr(at, length));
            at += length;
            continue;
        }
        put(out, byte);
        // Both bytes go through `put`, so C2 85 appears as \xC2\x85 in escaped_text.
        if (c1_control) put(out, static_cast<unsigned char>(text[at + 1]));
        at += c1_control ? 2 : 1;
    }
    return out;
}

}  // namespace

std::string escaped_text(std::string_view text) {
    return with_bytes_escaped(text, [](std::string& out, unsigned char byte) {
        switch (byte) {
        case '\\': out += "\\\\"; break;
        case '\n': out += "\\n"; break;
        case '\t': out += "\\t"; break;
        case '\r': out += "\\r"; break;
        default:
            // DEL and every byte that was not part of valid UTF-8 fall here.
            if (byte < 0x20 || byte >= 0x7F) append_hex_escape(out, byte);
            else out += static_cast<char>(byte);
        }
    });
}

std::string diff_name(std::string_view side, std::string_view path) {
    const std::string name = side.empty() ? std::string(path) : std::string(side) + "/" + std::string(path);
    // A trailing space alone forces quotes, since an unquoted name would lose it.
    bool quoted = name.back() == ' ';
    const std::string body = with_bytes_escaped(name, [&quoted](std::string& out, unsigned char byte) {
        const char* escape = nullptr;
        switch (byte) {
        case '"': escape = "\\\""; break;
        case '\\': escape = "\\\\"; break;
        case '\a': escape = "\\a"; break;
        case '\b': escape = "\\b"; break;
        case '\t': escape = "\\t"; break;
        case '\n': escape = "\\n"; break;
        case '\v': escape = "\\v"; break;
        case '\f': escape = "\\f"; break;
        case '\r': escape = "\\r"; break;
        }
        if (escape) {
            out += escape;
        } else if (byte < 0x20 || byte >= 0x7F) {
            append_octal_escape(out, byte);
        } else {
            out += static_cast<char>(byte);
            // Plain bytes return early so they do not force quoting.
            return;
        }
        // Any escaped byte quotes the whole name: "a/x<tab>y" becomes "\"a/x\\ty\"", and 0xFF
        // becomes \377.
        quoted = true;
    });
    return quoted ? "\"" + body + "\"" : body;
}

bool is_utf8(std::string_view text) {
    for (size_t at = 0; at < text.size();) {
        const size_t length = utf8_length_at(text, at);
        if (length == 0) return false;
        at += length;
    }
    return true;
}

std::string base64(std::string_view data) {
    static constexpr char digits[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
    std::string out;
    // Four output characters per three input bytes, rounded up.
    out.reserve((data.size() + 2) / 3 * 4);
    for (size_t at = 0; at < data.size(); at += 3) {
        const size_t left = data.size() - at;
        // Each group packs up to three bytes into 24 bits, read six at a time below.
        uint32_t group = static_cast<unsigned char>(data[at]) << 16;
        if (left > 1) group |= static_cast<unsigned char>(data[at + 1]) << 8;
        if (left > 2) group |= static_cast<unsigned char>(data[at + 2]);
        out += digits[(group >> 18) & 63];
        out += digits[(group >> 12) & 63];
        // Missing bytes pad with '=': the single byte 0x4D gives group 0x4D0000, digits 19 and 16,
        // so "TQ==".
        out += left > 1 ? digits[(group >> 6) & 63] : '=';
        out += left > 2 ? digits[group & 63] : '=';
    }
    return out;
}
