// Group references in replacement and insert texts, and finding a place's own text.
#include "search/replacement_text.h"

#include <algorithm>

namespace {

bool is_digit(char c) { return c >= '0' && c <= '9'; }

// The group a "${...}" names: a number, or a name the pattern defines.
int named_group(const std::string& name, const compiled_term& term) {
    if (name.empty()) return -1;
    if (std::all_of(name.begin(), name.end(), is_digit))
        return name.size() <= 5 ? std::stoi(name) : -1;
    return term.group_number(name);
}

}  // namespace

bool refers_to_groups(const std::string& text) { return text.find('$') != std::string::npos; }

replacement_template::replacement_template(const std::string& text, const compiled_term& term,
                                           text_form form) {
    std::string literal;
    const auto add_group = [&](int group) {
        pieces_.push_back({encoded_for(literal, form), -1});
        literal.clear();
        // An unknown group is a reference to nothing.
        if (group >= 0) pieces_.push_back({"", group});
    };
    for (size_t at = 0; at < text.size(); ++at) {
        const char c = text[at];
        const char next = at + 1 < text.size() ? text[at + 1] : '\0';
        if (c != '$') {
            literal += c;
        } else if (next == '$') {
            literal += '$';
            ++at;
        } else if (is_digit(next)) {
            add_group(next - '0');
            ++at;
        } else if (const size_t close = text.find('}', at + 2); next == '{' && close != std::string::npos) {
            add_group(named_group(text.substr(at + 2, close - at - 2), term));
            at = close;
        } else {
            literal += '$';
        }
    }
    pieces_.push_back({encoded_for(literal, form), -1});
}

std::string replacement_template::expand(const char* bytes, const std::vector<byte_span>& groups) const {
    std::string text;
    for (const piece& part : pieces_) {
        if (part.group < 0) {
            text += part.bytes;
            continue;
        }
        if (part.group >= static_cast<int>(groups.size())) continue;
        const byte_span span = groups[static_cast<size_t>(part.group)];
        if (span.begin >= 0 && span.end > span.begin)
            text.append(bytes + span.begin, static_cast<size_t>(span.end - span.begin));
    }
    return text;
}

const std::string& text_at_place(const _pack& pack, file_offset begin, const std::string& typed) {
    const auto& texts = pack.place_texts;
    const auto at = std::lower_bound(texts.begin(), texts.end(), begin,
                                     [](const auto& place, file_offset b) { return place.first < b; });
    return at != texts.end() && at->first == begin ? at->second : typed;
}
