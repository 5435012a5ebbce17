// Group references in replacement and insert texts, and finding a place's own text.
#include "search/replacement_text.h"

#include <algorithm>

#include "search/case_forcing.h"

namespace {

bool is_digit(char c) { return c >= '0' && c <= '9'; }

bool is_case_change(char c) { return c == 'U' || c == 'L' || c == 'E' || c == 'u' || c == 'l'; }

// The group a "${...}" names: a number, or a name the pattern defines.
int named_group(const std::string& name, const compiled_term& term) {
    if (name.empty()) return -1;
    // An all-digit name is taken as a group number, up to five digits so that std::stoi cannot
    // overflow; "${12}" gives group 12, while "${123456}" gives -1 and so refers to nothing.
    if (std::all_of(name.begin(), name.end(), is_digit))
        return name.size() <= 5 ? std::stoi(name) : -1;
    return term.group_number(name);
}

}  // namespace

bool refers_to_groups(const std::string& text) { return text.find('$') != std::string::npos; }

bool expands_per_match(const std::string& text) {
    return refers_to_groups(text) || text.find('\\') != std::string::npos;
}

replacement_template::replacement_template(const std::string& text, const compiled_term& term,
                                           text_form form)
    : form_(form) {
    // This first pass only learns whether any case change appears. It skips the character after
    // each backslash, so an escaped backslash followed by U is not taken for \U.
    for (size_t at = 0; at + 1 < text.size(); ++at) {
        if (text[at] != '\\') continue;
        changes_case_ = changes_case_ || is_case_change(text[at + 1]);
        ++at;
    }
    // Typed text stays UTF-8 when cases change, and is put in the file's form at the end.
    const text_form typed_form = changes_case_ ? text_form::bytes : form;
    std::string literal;
    // May push an empty literal piece; expanding it adds nothing.
    const auto end_literal = [&] {
        pieces_.push_back({encoded_for(literal, typed_form), -1});
        literal.clear();
    };
    const auto add_group = [&](int group) {
        end_literal();
        // An unknown group is a reference to nothing.
        if (group >= 0) pieces_.push_back({"", group});
    };
    for (size_t at = 0; at < text.size(); ++at) {
        const char c = text[at];
        const char next = at + 1 < text.size() ? text[at + 1] : '\0';
        // A backslash before any other character falls through to the literal branch below and is
        // kept as typed.
        if (c == '\\' && (next == '\\' || is_case_change(next))) {
            if (next == '\\') {
                literal += '\\';
            } else {
                end_literal();
                // A case-change piece carries no bytes and group -1. Only expand_with_case reads
                // case_change, and such pieces exist only when changes_case_ is set.
                pieces_.push_back({"", -1, next});
            }
            ++at;
        } else if (c != '$') {
            literal += c;
        } else if (next == '$') {
            literal += '$';
            ++at;
        } else if (is_digit(next)) {
            // Only one digit is read here, so "$12" is group 1 followed by a literal "2".
            add_group(next - '0');
            ++at;
        } else if (const size_t close = text.find('}', at + 2); next == '{' && close != std::string::npos) {
            add_group(named_group(text.substr(at + 2, close - at - 2), term));
            // The loop's ++at then steps past the '}'.
            at = close;
        } else {
            literal += '$';
        }
    }
    // Flushes any text typed after the last reference or case change.
    end_literal();
}

std::string replacement_template::expand(const char* bytes, const std::vector<byte_span>& groups) const {
    if (changes_case_) return expand_with_case(bytes, groups);
    std::string text;
    for (const piece& part : pieces_) {
        if (part.group < 0) {
            text += part.bytes;
            continue;
        }
        // A group number beyond those the match reports gives nothing.
        if (part.group >= static_cast<int>(groups.size())) continue;
        const byte_span span = groups[static_cast<size_t>(part.group)];
        // A begin of -1 marks a group that took no part in the match; an empty span also adds
        // nothing.
        if (span.begin >= 0 && span.end > span.begin)
            text.append(bytes + span.begin, static_cast<size_t>(span.end - span.begin));
    }
    return text;
}

// Case changes work on characters: the forced case holds until changed, a one-character
// change falls back to no forcing after the next character (letter or not), as PCRE2's
// extended substitution does.
std::string replacement_template::expand_with_case(const char* bytes,
                                                   const std::vector<byte_span>& groups) const {
    std::string text;
    forced_case now = forced_case::none;
    forced_case after_next = forced_case::none;
    const auto put = [&](const std::string& characters) {
        for (size_t at = 0; at < characters.size();) {
            const size_t length = character_length(characters, at);
            text += with_case(std::string_view(characters).substr(at, length), now);
            now = after_next;
            at += length;
        }
    };
    for (const piece& part : pieces_) {
        switch (part.case_change) {
        case 'U': now = after_next = forced_case::upper; continue;
        case 'L': now = after_next = forced_case::lower; continue;
        case 'E': now = after_next = forced_case::none; continue;
        case 'u': now = forced_case::upper; after_next = forced_case::none; continue;
        case 'l': now = forced_case::lower; after_next = forced_case::none; continue;
        default: break;
        }
        if (part.group < 0) {
            put(part.bytes);
            continue;
        }
        if (part.group >= static_cast<int>(groups.size())) continue;
        const byte_span span = groups[static_cast<size_t>(part.group)];
        if (span.begin >= 0 && span.end > span.begin)
            put(utf8_text_of(bytes + span.begin, static_cast<size_t>(span.end - span.begin), form_));
    }
    // The pieces and groups were gathered as UTF-8, so the whole text is put in the file's form
    // once, here.
    return encoded_for(text, form_);
}

const std::string& text_at_place(const _pack& pack, file_offset begin, const std::string& typed) {
    const auto& texts = pack.place_texts;
    // std::lower_bound needs place_texts sorted by begin. The result refers either into pack or to
    // `typed`, so the caller must keep both alive while using it.
    const auto at = std::lower_bound(texts.begin(), texts.end(), begin,
                                     [](const auto& place, file_offset b) { return place.first < b; });
    return at != texts.end() && at->first == begin ? at->second : typed;
}
