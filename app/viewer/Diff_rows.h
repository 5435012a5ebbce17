// The rows of the viewer's Changes view for one result entry: a unified diff of a text
// file against its output, or the changed regions of a binary file as pairs of hexadecimal
// rows (input | output). Built without Qt widgets, so a worker thread can build them.
#pragma once

#include <atomic>
#include <cstdint>
#include <string>
#include <vector>

#include "pack.h"

struct diff_row {
    enum kind_type : uint8_t {
        header,    // a hunk's or region's heading, made from the row's numbers: a text
                   // hunk's first lines (0-based) and counts in old_begin, old_end,
                   // new_begin, new_end; a binary region's input and output bytes
        context,   // an unchanged line (text) or unchanged bytes (hex), shown from the input
        removed,   // a line of the input that the output lacks
        added,     // a line of the output that the input lacks
        changed,   // hex: input bytes and the output bytes written for them
    };
    kind_type kind = context;
    int64_t old_begin = 0, old_end = 0;  // the input bytes the row shows
    // The output bytes the row shows: in diff_rows::new_bytes for added and changed rows,
    // else in the input (they are the same as there).
    int64_t new_begin = 0, new_end = 0;
    int64_t new_offset = 0;              // hex: where the output bytes stand in the output
    int64_t old_line = 0, new_line = 0;  // text: 1-based line numbers shown, 0 for none
};

struct diff_rows {
    static constexpr int hex_bytes_per_side = 16;
    // A longer line is shown in several rows, so painting a row never decodes a huge line.
    static constexpr int64_t text_piece_bytes = 4096;

    bool hex = false;
    bool has_output = false;              // false: the entry writes nothing
    const char* input = nullptr;          // the entry's content; not owned
    int64_t input_length = 0;
    // The output's bytes where it differs from the input: its added lines or changed bytes.
    // The output itself is never made, so a large file costs no second copy.
    std::string new_bytes;
    std::vector<diff_row> rows;
    int64_t changes = 0;       // hunks (text) or changed places (hex)
    int64_t widest_line = 0;   // the highest line number, for the number columns' width
};

// The rows for `entry`: hexadecimal pairs when `hex`, else a unified diff with `context`
// unchanged lines around each change. Empty rows when the output equals the input or the
// entry has no output. When `stop` becomes true the build ends early.
diff_rows build_diff_rows(const _pack& entry, bool hex, int context = 3,
                          const std::atomic<bool>* stop = nullptr);

// A header row's heading: "@@ -1,4 +1,3 @@" for a hunk, "@@ input 0x...-0x... | output
// 0x...-0x... @@" for a binary region.
std::string heading_text(const diff_row& row, bool hex);
