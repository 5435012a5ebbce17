// What the review shows of one change: its file and line, a few lines around it, the old
// lines and the new ones, with the changed bytes marked, as plain records that the full
// screen and the line prompts each draw their own way.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "review_file.h"

struct page_piece {
    std::string text;
    bool changed = false;  // the bytes of the change itself
};

struct page_line {
    enum kind_type : uint8_t { context, old_side, new_side };
    kind_type kind = context;
    uint64_t number = 0;  // the line's number in the file
    std::vector<page_piece> pieces;
};

// The lines of `change` in `file`, with `context` unchanged lines before and after.
std::vector<page_line> change_lines(const review_file& file, const review_change& change, size_t context);

// A line's bytes made fit to show: a tab becomes spaces up to the next column of 8 (counted
// from `column`, which moves on), a carriage return at the end goes, other control bytes
// show as ^X.
std::string shown_text(std::string_view bytes, size_t& column);
