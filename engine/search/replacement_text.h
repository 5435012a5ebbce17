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

// A text with group references: $1 to $9 (and $0, the whole match), ${N} and ${name};
// "$$" is one dollar sign and any other "$" stands for itself. A group that does not
// exist, or took no part in the match, gives nothing.
class replacement_template {
public:
    replacement_template(const std::string& text, const compiled_term& term, text_form form);

    // The text for one match: its own characters in the file's form, each group's bytes
    // copied from `bytes`, the window the groups' offsets refer to.
    std::string expand(const char* bytes, const std::vector<byte_span>& groups) const;

private:
    struct piece {
        std::string bytes;  // written as they are
        int group = -1;     // or the bytes of this group, when 0 or more
    };
    std::vector<piece> pieces_;
};

// The bytes the writer puts at the place beginning at `begin`: the place's own text when
// the search left one, else `typed`.
const std::string& text_at_place(const _pack& pack, file_offset begin, const std::string& typed);
