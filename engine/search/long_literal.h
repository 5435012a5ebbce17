// Internal to the engine: literal terms too long to leave to PCRE2, searched with ignore
// case or whole word, or in UTF-16 files. PCRE2 tries the whole term at every start, so a
// long term costs its length at every byte of the file (and one of more than 64 Ki units
// does not compile at all); this search reads every code unit once.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "search/utf16_text.h"
#include "file_offset.h"

// Literal terms of more code units than this are searched by long_literal; PCRE2's time
// for shorter ones is bounded by their length and it finds their first unit faster.
constexpr size_t long_literal_units = 256;

// The code units a literal term is matched as: its bytes, or in a UTF-16 file its UTF-16
// units.
std::u16string literal_units(const std::string& text, text_form form);

// A literal term, found with the same places as PCRE2 finds it: ignore case folds the
// ASCII letters only, whole word wants no [A-Za-z0-9_] unit right before or after the
// place inside the window, and places do not overlap, each found after the last one.
class long_literal {
public:
    long_literal(std::u16string units, bool ignore_case, bool whole_word, text_form form);

    // Calls `found` with the begin and end (byte offsets into the window) of every place.
    void each_place(const char* bytes, file_offset length,
                    const std::function<void(file_offset begin, file_offset end)>& found) const;

private:
    template <class Unit>
    void scan(size_t count, const Unit& unit, const std::function<void(file_offset, file_offset)>& found) const;
    char16_t folded(char16_t unit) const;

    std::u16string needle_;         // the term's units, folded
    std::vector<size_t> border_;    // border_[k]: the longest proper border of needle_[0..k]
    bool ignore_case_;
    bool whole_word_;
    text_form form_;
};
