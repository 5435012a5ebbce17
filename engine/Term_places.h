// Internal to the engine: the places one term is found at, over the windows of a search.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "Type_identification_chain.h"
#include "Utf16_text.h"

// One found place: file offsets, begin inclusive, end exclusive, and the bytes to write
// there when the search has to give them (see terms_setting::place_texts).
struct term_place {
    int32_t begin;
    int32_t end;
    std::string text;
};

// What every term of one file's search shares.
struct terms_setting {
    const options& opts;
    file_text_form file;
    // Whether each place carries the bytes to write there: when the operation's text
    // must be encoded for a UTF-16 file, or refers to a pattern's groups.
    bool place_texts = false;
};

terms_setting setting_for(const options& opts, file_text_form file);

// Every place of `text` in the windows, in file order. Throws pattern_failure when a
// pattern cannot be compiled or matched.
std::vector<term_place> find_term(const terms_setting& setting, const std::string& text,
                                  const window_source& windows);
