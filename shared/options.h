// The settings of one file: what to find, where, what to do and how to read its bytes.
// Shared by the engine, the main program and the wizard plug-in; field order is fixed.
#pragma once

#include <cstdint>
#include <string>

#include "file_offset.h"
#include "option_choices.h"

// One term slot. For ordinary terms `text` holds the exact bytes to find; for particular
// terms it names a kind of text by its display text (text_kinds, option_choices.h); for
// pattern terms it is a regular expression.
struct _string {
    std::string text;
    logic_choice next_logic = logic_choice::none;  // how the next slot joins

    bool operator==(const _string&) const = default;
};

struct options {
    text_type_choice text_type = text_type_choice::ordinary;
    _string terms[3];              // A, B, C
    position_choice position = position_choice::entire;
    file_offset begin_position = -1;   // Line: window begin within each line
    file_offset end_position = -1;     // Line: window end; 0 = end of the line
    skip_choice skip_if = skip_choice::nothing;  // Line
    file_offset skip_bytes = 0;
    file_offset block_start = -1;      // Block: first byte
    file_offset block_finish = -1;     // Block: one past the last byte; 0 = end of the file
    operation_choice operates = operation_choice::replace;
    std::string replace_text;
    std::string insert_text;
    insert_choice insert_option = insert_choice::before;
    delete_choice delete_option = delete_choice::fill;
    file_format_choice file_format = file_format_choice::text;
    line_format_choice line_format = line_format_choice::mac;
    // Switches for ordinary and pattern terms; off is the behaviour without them.
    bool ignore_case = false;      // ASCII letters match either case
    bool whole_word = false;       // a hit is not preceded or followed by [A-Za-z0-9_]
    // The files' text encoding, as iconv names it ("latin1", "shift_jis", "UTF-16LE", or
    // "bytes" for none); empty judges each file by its byte-order mark and content.
    std::string encoding;
    // For ordinary terms: found in every case and identifier style (fooBar, foo_bar, ...),
    // the new text written in the shape of each place.
    bool preserve_case = false;

    bool operator==(const options&) const = default;
};

// The choice fields keep the widths they had as plain numbers, so the layout the wizard
// plug-in shares is unchanged.
static_assert(sizeof(text_type_choice) == 1 && sizeof(position_choice) == 1 &&
              sizeof(operation_choice) == 1);
static_assert(sizeof(skip_choice) == 4 && sizeof(insert_choice) == 4 && sizeof(delete_choice) == 4 &&
              sizeof(file_format_choice) == 4 && sizeof(line_format_choice) == 4 &&
              sizeof(logic_choice) == 4);
