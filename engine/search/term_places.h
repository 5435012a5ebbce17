// Internal to the engine: the places one term is found at, over the windows of a search.
#pragma once

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "search/byte_scanners.h"
#include "search/term_chain.h"
#include "search/utf16_text.h"

// The places of one term: file offsets, begin inclusive, end exclusive, in file order;
// and, only when the setting asks for them, the bytes to write at each place. With a
// consumer they are handed on instead of kept, and the file's budget does not apply.
struct term_places {
    std::vector<std::pair<file_offset, file_offset>> hits;
    std::vector<std::string> texts;  // empty, or one per hit
    size_t room = 0;                 // how many hits the file's budget leaves for this term
    const place_consumer* consumer = nullptr;
    size_t handed = 0;  // places handed to the consumer
    int64_t mixed_case = 0;  // found in a shape of no style, and so not taken

    term_places() = default;
    term_places(size_t room, const place_consumer* consumer)
        : room(consumer ? SIZE_MAX : room), consumer(consumer) {}

    size_t room_left() const { return hits.size() < room ? room - hits.size() : 0; }
    // Throws scan::too_many_places when the term has no room left.
    void add(file_offset begin, file_offset end, bool with_text, std::string text) {
        if (consumer) {
            ++handed;
            (*consumer)(begin, end, with_text ? &text : nullptr);
            return;
        }
        if (room_left() == 0) throw scan::too_many_places{};
        hits.emplace_back(begin, end);
        if (with_text) texts.push_back(std::move(text));
    }
};

// What every term of one file's search shares.
struct terms_setting {
    const options& opts;
    file_text_form file;
    // Whether each place carries the bytes to write there: when the operation's text
    // must be encoded for a UTF-16 or decoded file, refers to a pattern's groups, or takes
    // the shape of the text found (preserving case).
    bool place_texts = false;
    // When set, the places go here as they are found (term_places::consumer).
    const place_consumer* consumer = nullptr;
};

terms_setting setting_for(const options& opts, file_text_form file);

// Whether the terms are literal bytes, found by plain comparison (in any file that is not
// UTF-16): then a mapped file's windows are read in blocks, never through its pages.
bool finds_plain_bytes(const options& opts);

// Whether a literal term is found in every case and identifier style, the replacement
// taking the shape of each place.
bool preserves_case(const options& opts);

// Every place of `text` in the windows, in file order. Throws pattern_failure when a
// pattern cannot be compiled or matched, and scan::too_many_places when there are more
// than `room` places.
term_places find_term(const terms_setting& setting, const std::string& text,
                      const window_source& windows, int64_t room);
