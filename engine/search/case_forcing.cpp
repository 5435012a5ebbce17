// Case pairs taken from PCRE2 itself, so that forced case agrees with its substitution.
#include "search/case_forcing.h"

// PCRE2 needs the code unit width before its header is included; 8 selects the UTF-8 variants of
// pcre2_compile and pcre2_substitute used below.
#define PCRE2_CODE_UNIT_WIDTH 8
#include <pcre2.h>

#include <unordered_map>

namespace {

// Every code point from 1 up to this bound is encoded and run through one substitution when a
// table is built, so this bound sets that cost.
constexpr char32_t last_cased = 0x1FFFF;  // no letter above this has a case

using case_map = std::unordered_map<char32_t, char32_t>;

// Decodes the character at `at`; false for a byte that begins no valid UTF-8 sequence.
bool decode(std::string_view text, size_t at, char32_t& code, size_t& length) {
    // Reads without a bounds check: callers must pass at < text.size(), and the length test below
    // guards the continuation bytes.
    const auto byte = [&](size_t k) { return static_cast<unsigned char>(text[at + k]); };
    const unsigned char lead = byte(0);
    if (lead < 0x80) {
        code = lead;
        length = 1;
        return true;
    }
    // Leads 0xC0 and 0xC1 could only start overlong ASCII, and leads above 0xF4 would exceed
    // U+10FFFF.
    if (lead < 0xC2 || lead > 0xF4) return false;
    length = lead < 0xE0 ? 2 : lead < 0xF0 ? 3 : 4;
    if (at + length > text.size()) return false;
    // Keeps the lead's payload bits (mask 0x1F, 0x0F or 0x07). For "é", C3 A9: 0xC3 & 0x1F = 3,
    // then (3 << 6) | 0x29 = 0xE9.
    code = lead & (0x7F >> length);
    for (size_t k = 1; k < length; ++k) {
        if ((byte(k) & 0xC0) != 0x80) return false;
        code = (code << 6) | (byte(k) & 0x3F);
    }
    // Rejects overlong forms, such as E0 80 80 decoding to 0, which is below 0x800, and UTF-16
    // surrogate values.
    const char32_t least[] = {0, 0, 0x80, 0x800, 0x10000};
    return code >= least[length] && code <= 0x10FFFF && (code < 0xD800 || code > 0xDFFF);
}

// For 0xE9: the length is 2, the lead is 0xC0 | (0xE9 >> 6) = 0xC3, and the last byte is 0x80 |
// 0x29 = 0xA9.
void encode(char32_t code, std::string& into) {
    if (code < 0x80) {
        into += static_cast<char>(code);
        return;
    }
    const int length = code < 0x800 ? 2 : code < 0x10000 ? 3 : 4;
    const unsigned char lead[] = {0, 0, 0xC0, 0xE0, 0xF0};
    into += static_cast<char>(lead[length] | (code >> (6 * (length - 1))));
    for (int k = length - 2; k >= 0; --k) into += static_cast<char>(0x80 | ((code >> (6 * k)) & 0x3F));
}

// Every character up to the last cased one, run once through PCRE2's substitution with
// `\U$0` or `\L$0`; the characters that came out different are the case pairs.
case_map pairs_from_pcre2(const char* replacement) {
    std::string all;
    for (char32_t code = 1; code <= last_cased; ++code)
        if (code < 0xD800 || code > 0xDFFF) encode(code, all);
    case_map pairs;
    int error = 0;
    PCRE2_SIZE offset = 0;
    // With (?s) the dot also matches newlines, so one match covers the whole subject and $0 is all
    // of it.
    pcre2_code* code = pcre2_compile(reinterpret_cast<PCRE2_SPTR>("(?s).+"), PCRE2_ZERO_TERMINATED,
                                     PCRE2_UTF, &error, &offset, nullptr);
    if (!code) return pairs;
    // A one-to-one case change can still change byte length, as ß (2 bytes) becoming ẞ (3 bytes)
    // does, so the buffer gets half as much again as slack.
    std::string out(all.size() + all.size() / 2 + 16, '\0');
    PCRE2_SIZE out_length = out.size();
    // PCRE2_SUBSTITUTE_EXTENDED is what enables \U and \L. The result is the count of
    // substitutions, and out_length receives the output's length.
    const int done = pcre2_substitute(code, reinterpret_cast<PCRE2_SPTR>(all.data()), all.size(), 0,
                                      PCRE2_SUBSTITUTE_EXTENDED, nullptr, nullptr,
                                      reinterpret_cast<PCRE2_SPTR>(replacement), PCRE2_ZERO_TERMINATED,
                                      reinterpret_cast<PCRE2_UCHAR*>(out.data()), &out_length);
    pcre2_code_free(code);
    // On any failure the map stays empty, and with_case then leaves every character as it is.
    if (done != 1) return pairs;
    out.resize(out_length);
    size_t from = 0;
    size_t to = 0;
    // Walks both strings in step, one character each. This works because forcing maps each
    // character to exactly one character. A decoding failure ends the walk and keeps the pairs
    // found so far.
    while (from < all.size() && to < out.size()) {
        char32_t before = 0;
        char32_t after = 0;
        size_t before_length = 1;
        size_t after_length = 1;
        if (!decode(all, from, before, before_length) || !decode(out, to, after, after_length)) break;
        if (before != after) pairs.emplace(before, after);
        from += before_length;
        to += after_length;
    }
    return pairs;
}

// Each table is built on first use, once per process; function-local statics are initialised
// thread-safely.
const case_map& pairs_for(forced_case to) {
    static const case_map upper = pairs_from_pcre2("\\U$0");
    static const case_map lower = pairs_from_pcre2("\\L$0");
    return to == forced_case::upper ? upper : lower;
}

// The character at `at` in `to`; `length` gets its length in `text`.
char32_t character_in(std::string_view text, size_t at, forced_case to, bool& valid, size_t& length) {
    char32_t code = 0;
    valid = decode(text, at, code, length);
    if (!valid) {
        length = 1;
        return 0;
    }
    if (to == forced_case::none) return code;
    const case_map& pairs = pairs_for(to);
    const auto found = pairs.find(code);
    return found == pairs.end() ? code : found->second;
}

// Decodes the first character again to compare it with its forced form. Empty or invalid text
// gives false.
bool changes_to(std::string_view text, forced_case to) {
    if (text.empty()) return false;
    bool valid = false;
    size_t length = 0;
    char32_t code = 0;
    const char32_t changed = character_in(text, 0, to, valid, length);
    return valid && decode(text, 0, code, length) && changed != code;
}

}  // namespace

// Invalid bytes count as 1, so loops stepping by this always advance.
size_t character_length(std::string_view text, size_t at) {
    char32_t code = 0;
    size_t length = 1;
    return decode(text, at, code, length) ? length : 1;
}

// The reserve is only a hint, because forced characters may differ in byte length. Invalid bytes
// are copied unchanged.
std::string with_case(std::string_view text, forced_case to) {
    std::string out;
    out.reserve(text.size());
    for (size_t at = 0; at < text.size();) {
        bool valid = false;
        size_t length = 1;
        const char32_t code = character_in(text, at, to, valid, length);
        if (valid)
            encode(code, out);
        else
            out += text[at];
        at += length;
    }
    return out;
}

// "A" lowered becomes "a", so it starts upper. "1" is unchanged in both cases, so it starts
// neither upper nor lower.
bool starts_upper(std::string_view text) { return changes_to(text, forced_case::lower); }
bool starts_lower(std::string_view text) { return changes_to(text, forced_case::upper); }

std::string utf8_text_of(const char* bytes, size_t length, text_form form) {
    if (!is_utf16(form)) return std::string(bytes, length);
    std::string text;
    // Steps over two-byte units; an odd last byte is dropped.
    for (size_t at = 0; at + 1 < length; at += 2) {
        const char16_t unit = unit_at(bytes + at, form);
        const char16_t low = at + 3 < length ? unit_at(bytes + at + 2, form) : u'\0';
        // A surrogate pair is joined into one code point. For example, D83D DE00 gives 0x10000 +
        // (0x3D << 10) + 0x200 = 0x1F600. Any other unit, lone surrogates included, is encoded by
        // its own value.
        if (unit >= 0xD800 && unit <= 0xDBFF && low >= 0xDC00 && low <= 0xDFFF) {
            encode(0x10000 + ((char32_t(unit) - 0xD800) << 10) + (char32_t(low) - 0xDC00), text);
            at += 2;
        } else {
            encode(unit, text);
        }
    }
    return text;
}
