// The settings of one file: what to find, where, what to do and how to read its bytes.
// Shared by the engine, the main program and the wizard plug-in; field order is fixed.
#pragma once

#include <cstdint>
#include <string>

#include "file_offset.h"

// One term slot. For ordinary terms `text` holds the exact bytes to find; for particular
// terms it names a kind of text by its display text (text_kinds, option_choices.h); for
// pattern terms it is a regular expression.
struct _string {
    std::string text;
    int32_t next_logic = -1;  // how the next slot joins: a logic_choice (option_choices.h)

    bool operator==(const _string&) const = default;
};

struct options {
    int8_t text_type = 0;          // 0 Ordinary, 1 Particular, 2 Pattern (regular expressions)
    _string terms[3];              // A, B, C
    int8_t position = 0;           // 0 Entire, 1 Line, 2 Block
    file_offset begin_position = -1;   // Line: window begin within each line
    file_offset end_position = -1;     // Line: window end; 0 = end of the line
    int32_t skip_if = 0;           // Line: 0 Nothing, 1 More, 2 Less
    file_offset skip_bytes = 0;
    file_offset block_start = -1;      // Block: first byte
    file_offset block_finish = -1;     // Block: one past the last byte; 0 = end of the file
    int8_t operates = 0;           // 0 Replace, 1 Insert, 2 Delete
    std::string replace_text;
    std::string insert_text;
    int32_t insert_option = 0;     // 0 Before, 1 After
    int32_t delete_option = 0;     // 0 Fill, 1 Decrease
    int32_t file_format = 0;       // 0 Text, 1 Binary, 2 Auto
    int32_t line_format = 0;       // 0 Mac, 1 Unix, 2 Windows, 3 Auto
    // Switches for ordinary and pattern terms; off is the behaviour without them.
    bool ignore_case = false;      // ASCII letters match either case
    bool whole_word = false;       // a hit is not preceded or followed by [A-Za-z0-9_]

    bool operator==(const options&) const = default;
};
