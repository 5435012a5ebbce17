/*
 * Decodes backslash escapes one character at a time: plain characters are copied, and a backslash
 * takes the next character as its code. \x takes exactly two hex digits. The first bad escape
 * stops decoding with false, leaving in `decoded` only what came before it.
 */
#include "escapes.h"

namespace {

int hex_value(char digit) {
    if (digit >= '0' && digit <= '9') return digit - '0';
    if (digit >= 'a' && digit <= 'f') return digit - 'a' + 10;
    if (digit >= 'A' && digit <= 'F') return digit - 'A' + 10;
    return -1;
}

}  // namespace

bool decode_escapes(std::string_view text, std::string& decoded, std::string& bad) {
    decoded.clear();
    for (size_t i = 0; i < text.size(); ++i) {
        if (text[i] != '\\') {
            decoded += text[i];
            continue;
        }
        // A backslash as the last character has no code to read and is reported on its own.
        if (i + 1 == text.size()) {
            bad.assign(1, '\\');
            return false;
        }
        const char code = text[++i];
        switch (code) {
        case 'n': decoded += '\n'; break;
        case 'r': decoded += '\r'; break;
        case 't': decoded += '\t'; break;
        case '0': decoded += '\0'; break;
        case '\\': decoded += '\\'; break;
        case 'x': {
            const int high = i + 1 < text.size() ? hex_value(text[i + 1]) : -1;
            const int low = i + 2 < text.size() ? hex_value(text[i + 2]) : -1;
            if (high < 0 || low < 0) {
                // `bad` spans the backslash, the x and up to two more characters, clipped at the
                // end of the text: "\xg1" gives "\xg1", a trailing "\x4" gives "\x4".
                bad = std::string(text.substr(i - 1, 4));
                return false;
            }
            decoded += static_cast<char>(high * 16 + low);
            i += 2;
            break;
        }
        default:
            bad = std::string(text.substr(i - 1, 2));
            return false;
        }
    }
    return true;
}
