// Where the rows of the text view begin. A row ends after a line break (LF, CR or CR LF)
// or, for long lines, after `wrap_bytes` bytes at a character boundary; a line of exactly
// `wrap_bytes` bytes is one row, its line break included. Only every 64th
// row start is stored; the rows between are found again by scanning, which keeps the
// index small even for a file made of empty lines.
#pragma once

#include <cstdint>
#include <vector>

#include "file_offset.h"

class Text_rows {
public:
    Text_rows() = default;
    Text_rows(const char* data, file_offset length, file_offset wrap_bytes);

    // Indexes up to about `budget` more bytes; true when the whole content is indexed.
    bool BuildSome(file_offset budget);
    // Ends the index where it stands: the rows built so far are all the view shows.
    void StopHere();
    file_offset IndexedBytes() const { return indexed_; }
    const char* Data() const { return data_; }
    // Takes over the rows `ahead` has indexed beyond these; both index the same content
    // at the same width, and `ahead` has indexed at least as far.
    void CatchUp(const Text_rows& ahead);
    // Bytes in the longest row indexed so far (line break included).
    file_offset LongestRow() const { return longest_; }
    // True when the row ends by wrapping inside a line rather than at a line break or at
    // the end of the content.
    bool Wraps(file_offset row) const;

    file_offset RowCount() const { return rows_; }
    file_offset RowStart(file_offset row) const;
    // One past the row's last byte (its line break included).
    file_offset RowEnd(file_offset row) const { return NextRowEnd(RowStart(row)); }
    // The row holding `offset`; RowCount() - 1 for an offset at or past the indexed end.
    file_offset RowOf(file_offset offset) const;
    // The end of the row that begins at `start`.
    file_offset NextRowEnd(file_offset start) const;

private:
    static constexpr file_offset rows_per_checkpoint = 64;

    const char* data_ = nullptr;
    file_offset length_ = 0;
    file_offset wrap_bytes_ = 1;
    std::vector<file_offset> checkpoints_;  // start of rows 0, 64, 128, ...
    file_offset rows_ = 0;
    file_offset indexed_ = 0;  // start of the next row to index
    file_offset longest_ = 0;
};
