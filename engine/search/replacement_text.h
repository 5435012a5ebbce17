// The bytes written at a found place: a replacement or insert text that refers to a
// pattern's groups, in the form of the file it goes into.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "search/pattern_term.h"
#include "pack.h"

// Whether `text` holds a "$", and so may refer to a pattern's groups.
bool refers_to_groups(const std::string& text);

// Whether a pattern's replacement `text` must be expanded per match: it refers to groups,
// or holds a backslash (a case change, or "\\").
bool expands_per_match(const std::string& text);

// A text with group references: $1 to $9 (and $0, the whole match), ${N} and ${name};
// "$$" is one dollar sign and any other "$" stands for itself. A group that does not
// exist, or took no part in the match, gives nothing. Case changes apply to what follows,
// typed characters and groups alike: \U and \L force upper or lower case until \E (or
// the other of them), \u and \l the next character only; "\\" is one backslash, and a
// backslash before anything else stands for itself.
class replacement_template {
public:
    replacement_template(const std::string& text, const compiled_term& term, text_form form);

    // The text for one match: its own characters in the file's form, each group's bytes
    // copied from `bytes`, the window the groups' offsets refer to.
    std::string expand(const char* bytes, const std::vector<byte_span>& groups) const;

private:
    struct piece {
        std::string bytes;  // written as they are (UTF-8 while case changes are pending)
        int group = -1;     // or the bytes of this group, when 0 or more
        char case_change = 0;  // or one of U L E u l
    };
    std::string expand_with_case(const char* bytes, const std::vector<byte_span>& groups) const;

    std::vector<piece> pieces_;
    text_form form_;
    bool changes_case_ = false;
};

// The bytes the writer puts at the place beginning at `begin`: the place's own text when
// the search left one, else `typed`.
const std::string& text_at_place(const _pack& pack, file_offset begin, const std::string& typed);
