// The lines in which a file and its output differ, grouped into hunks with a few unchanged
// lines around each change: what a unified diff prints and what the viewer's Changes view
// shows. Only the hunks are built; nothing is printed here.
#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <string_view>
#include <string>
#include <vector>

#include "Output_preview.h"
#include "scanlib_export.h"

// Whole lines of one side that a hunk shows alike: unchanged, removed from the input or
// added in the output. Lines end after their line feed; the last one may lack it.
struct hunk_lines {
    enum kind_type : uint8_t { context, removed, added };
    kind_type kind = context;
    size_t begin = 0;     // the bytes of the lines in their side: the input for context and
    size_t end = 0;       // removed lines, the output for added lines
    size_t old_line = 0;  // the 0-based numbers of the first line in the input and output
    size_t new_line = 0;  // (a removed run has no output line: new_line is where it stood)
    size_t count = 0;     // how many lines
};

// One hunk: [old_first, old_first + old_count) lines of the input became
// [new_first, new_first + new_count) lines of the output (0-based numbers).
struct text_hunk {
    size_t old_first = 0, old_count = 0;
    size_t new_first = 0, new_count = 0;
    std::vector<hunk_lines> runs;  // context, removed and added runs in print order
};

// The hunks of `before` against `after`, with `context` unchanged lines around each change;
// changes closer than twice `context` share a hunk. Empty when the two are equal. Runs in
// time linear in the bytes: the output differs from its input only around its places, so
// both sides meet again within a few lines after a change. When `stop` becomes true the
// build ends early with the hunks found so far.
SCANLIB_API std::vector<text_hunk> text_hunks(std::string_view before, std::string_view after,
                                  size_t context = 3, const std::atomic<bool>* stop = nullptr);

// The same hunks for the output that `changes` (preview_changes) describe, without making
// that output: the lines around each group of close changes, and the same lines with the
// changes put in, are compared alone; the equal stretches between them are only counted.
// Added runs point into `added`, the other runs into `before`.
struct change_hunks {
    std::vector<text_hunk> hunks;
    std::string added;
};
SCANLIB_API change_hunks text_hunks_of_changes(std::string_view before, const output_changes& changes,
                                   size_t context = 3, const std::atomic<bool>* stop = nullptr);
