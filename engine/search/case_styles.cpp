// Identifier styles: telling a found text's shape and giving a replacement the same shape.
#include "search/case_styles.h"

#include <algorithm>
#include <cctype>

#include "search/case_forcing.h"

namespace {

// These are the same three bytes that any_shape_pattern's separator group "([ _-]?)" accepts.
bool is_separator(char c) { return c == ' ' || c == '_' || c == '-'; }

// A word's case: none of its letters upper (lower), none lower (upper), or an upper-case
// first letter and no other upper-case letter (capitalised).
bool has_upper(std::string_view word) {
    // Steps by whole characters, so a multibyte letter is tested at its start; starts_upper looks
    // only at the first character of the suffix.
    for (size_t at = 0; at < word.size(); at += character_length(word, at))
        if (starts_upper(word.substr(at))) return true;
    return false;
}
bool has_lower(std::string_view word) {
    for (size_t at = 0; at < word.size(); at += character_length(word, at))
        if (starts_lower(word.substr(at))) return true;
    return false;
}
// The first character may also be uncased: "Hello" and "1abc" count as capitalised, while "hELLO"
// does not.
bool is_capitalised(std::string_view word) {
    if (word.empty() || starts_lower(word)) return false;
    return !has_upper(word.substr(character_length(word, 0)));
}

// For example, "hELLO" becomes "H" + "ello" = "Hello".
std::string capitalised(std::string_view word) {
    const size_t first = word.empty() ? 0 : character_length(word, 0);
    return with_case(word.substr(0, first), forced_case::upper) +
           with_case(word.substr(first), forced_case::lower);
}

// The typed replacement with its first character in the case asked for, the rest as typed.
std::string first_in(const std::string& typed, forced_case to) {
    const size_t first = typed.empty() ? 0 : character_length(typed, 0);
    return with_case(std::string_view(typed).substr(0, first), to) + typed.substr(first);
}

// The shape gets each word's index, so lower camel case can treat the first word differently from
// the rest.
std::string joined(const std::vector<std::string>& words, std::string_view separator,
                   std::string (*shape)(std::string_view, size_t)) {
    std::string text;
    for (size_t k = 0; k < words.size(); ++k) {
        if (k > 0) text += separator;
        text += shape(words[k], k);
    }
    return text;
}

}  // namespace

// Splits at separators and at each step from a lower-case to an upper-case letter, then lowers
// every word. "parseHTTPRequest" gives "parse" and "httprequest", and "foo__bar" gives "foo" and
// "bar", because empty words are dropped.
std::vector<std::string> identifier_words(std::string_view text) {
    std::vector<std::string> words;
    std::string word;
    bool after_lower = false;
    const auto end_word = [&] {
        if (!word.empty()) words.push_back(with_case(word, forced_case::lower));
        word.clear();
    };
    for (size_t at = 0; at < text.size();) {
        const size_t length = character_length(text, at);
        const std::string_view character = text.substr(at, length);
        at += length;
        if (length == 1 && is_separator(character[0])) {
            end_word();
            after_lower = false;
            continue;
        }
        // Uncased characters reset after_lower, so "v2Name" stays the single word "v2name".
        if (after_lower && starts_upper(character)) end_word();
        after_lower = starts_lower(character);
        word += character;
    }
    end_word();
    return words;
}

// For ["foo", "bar"] this gives "(foo)([ _-]?)(bar)": word k is group 2k+1, and the separator
// after it is group 2k+2.
std::string any_shape_pattern(const std::vector<std::string>& words) {
    std::string pattern;
    for (size_t k = 0; k < words.size(); ++k) {
        pattern += '(';
        for (const char c : words[k]) {
            // Every ASCII character that is not a letter or digit is quoted; other bytes
            // (UTF-8 sequences) stand for themselves.
            const auto byte = static_cast<unsigned char>(c);
            // In PCRE2 a backslash before a non-alphanumeric character always means that
            // character, while one before a letter or digit may start an escape such as \d. UTF-8
            // bytes are left unquoted.
            if (byte < 0x80 && !std::isalnum(byte)) pattern += '\\';
            pattern += c;
        }
        pattern += ')';
        if (k + 1 < words.size()) pattern += "([ _-]?)";
    }
    return pattern;
}

std::optional<std::string> in_found_shape(const std::vector<std::string_view>& found_words,
                                          const std::vector<std::string_view>& separators,
                                          const std::string& replacement) {
    if (found_words.empty()) return std::nullopt;
    const auto all = [&](auto test) { return std::all_of(found_words.begin(), found_words.end(), test); };
    // The order of tests matters. A word with no cased letters, like "123", matches the first test
    // and gives a lower-case first character. "FOO" gives all upper case, and "Foo" gives an
    // upper-case first character with the rest as typed.
    if (found_words.size() == 1) {
        const std::string_view word = found_words[0];
        if (!has_upper(word)) return first_in(replacement, forced_case::lower);
        if (!has_lower(word)) return with_case(replacement, forced_case::upper);
        if (is_capitalised(word)) return first_in(replacement, forced_case::upper);
        return std::nullopt;
    }
    // Mixed separators mean no single shape. With several words, separators must hold at least one
    // element, because separators[0] is read below.
    if (std::any_of(separators.begin(), separators.end(),
                    [&](std::string_view s) { return s != separators[0]; }))
        return std::nullopt;
    // The replacement is split into its own words, so its word count may differ from the found
    // text's.
    const std::vector<std::string> words = identifier_words(replacement);
    const std::string_view separator = separators[0];
    const auto lower = [](std::string_view w, size_t) { return with_case(w, forced_case::lower); };
    const auto upper = [](std::string_view w, size_t) { return with_case(w, forced_case::upper); };
    const auto camel = [](std::string_view w, size_t) { return capitalised(w); };
    const auto lower_camel = [](std::string_view w, size_t k) {
        return k == 0 ? with_case(w, forced_case::lower) : capitalised(w);
    };
    // With no separator, found "fooBar" and replacement "new value" give "newValue", and "FooBar"
    // gives "NewValue".
    if (separator.empty()) {
        if (!has_upper(found_words[0]) && std::all_of(found_words.begin() + 1, found_words.end(), is_capitalised))
            return joined(words, "", lower_camel);
        if (all(is_capitalised)) return joined(words, "", camel);
        return std::nullopt;
    }
    // For example, found "FOO_BAR" with replacement "newValue" gives "NEW_VALUE". A mixed form
    // such as "Foo_Bar" gives no shape.
    if (all([](std::string_view w) { return !has_upper(w); })) return joined(words, separator, lower);
    if (all([](std::string_view w) { return !has_lower(w); })) return joined(words, separator, upper);
    return std::nullopt;
}
