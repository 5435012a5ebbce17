// Terms matched with PCRE2: regular expressions, and literal terms searched with ignore
// case or whole word. Compiled once per text and settings and shared by every search.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "Pattern_check.h"
#include "search/utf16_text.h"
#include "file_offset.h"

// Thrown when a term cannot be matched: its pattern does not compile, or matching ran
// into one of PCRE2's limits. `reason` is the row's skip_reason.
struct pattern_failure {
    int32_t reason;
};

// What a term asks for and the form of the file it is matched in.
struct term_request {
    std::string text;
    bool literal = false;  // `text` is exact bytes (or characters, in UTF-16), not a pattern
    bool ignore_case = false;
    bool whole_word = false;  // not preceded or followed by [A-Za-z0-9_]
    text_form form = text_form::bytes;
};

// Bytes of the matched window: begin inclusive, end exclusive; both -1 for a group that
// took no part in the match.
struct byte_span {
    file_offset begin;
    file_offset end;
};

class compiled_term {
public:
    virtual ~compiled_term() = default;
    // Calls `found` for every match in the window's bytes, left to right and without
    // overlap; groups[0] is the match, groups[k] capture group k. An empty match is not
    // reported and the search goes on one character later.
    virtual void each_match(const char* bytes, file_offset length,
                            const std::function<void(const std::vector<byte_span>& groups)>& found) const = 0;
    // The number of the group called `name`; -1 when there is none (or several).
    virtual int group_number(const std::string& name) const = 0;
};

// The compiled form of `request`. Throws pattern_failure when it does not compile.
std::shared_ptr<const compiled_term> compile_term(const term_request& request);
