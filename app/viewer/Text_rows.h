// Where the rows of the text view begin. A row ends after a line break (LF, CR or CR LF)
// or, for long lines, after `wrap_bytes` bytes at a character boundary; a line of exactly
// `wrap_bytes` bytes is one row, its line break included. Only every 64th
// row start is stored; the rows between are found again by scanning, which keeps the
// index small even for a file made of empty lines.
#pragma once

#include <cstdint>
#include <vector>

class Text_rows {
public:
    Text_rows() = default;
    Text_rows(const char* data, int32_t length, int32_t wrap_bytes);

    // Indexes up to about `budget` more bytes; true when the whole content is indexed.
    bool BuildSome(int32_t budget);
    // Ends the index where it stands: the rows built so far are all the view shows.
    void StopHere();
    int32_t IndexedBytes() const { return indexed_; }
    // Bytes in the longest row indexed so far (line break included).
    int32_t LongestRow() const { return longest_; }
    // True when the row ends by wrapping inside a line rather than at a line break or at
    // the end of the content.
    bool Wraps(int32_t row) const;

    int32_t RowCount() const { return rows_; }
    int32_t RowStart(int32_t row) const;
    // One past the row's last byte (its line break included).
    int32_t RowEnd(int32_t row) const { return NextRowEnd(RowStart(row)); }
    // The row holding `offset`; RowCount() - 1 for an offset at or past the indexed end.
    int32_t RowOf(int32_t offset) const;
    // The end of the row that begins at `start`.
    int32_t NextRowEnd(int32_t start) const;

private:
    static constexpr int32_t rows_per_checkpoint = 64;

    const char* data_ = nullptr;
    int32_t length_ = 0;
    int32_t wrap_bytes_ = 1;
    std::vector<int32_t> checkpoints_;  // start of rows 0, 64, 128, ...
    int32_t rows_ = 0;
    int32_t indexed_ = 0;  // start of the next row to index
    int32_t longest_ = 0;
};
