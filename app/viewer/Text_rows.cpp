#include "Text_rows.h"

#include <algorithm>
#include <cstring>

namespace {
bool is_continuation_byte(char c) { return (static_cast<unsigned char>(c) & 0xC0) == 0x80; }
}

Text_rows::Text_rows(const char* data, file_offset length, file_offset wrap_bytes)
    : data_(data), length_(length), wrap_bytes_(std::max<file_offset>(wrap_bytes, 4)) {}

file_offset Text_rows::NextRowEnd(file_offset start) const {
    const file_offset window = std::min<file_offset>(wrap_bytes_, length_ - start);
    const char* begin = data_ + start;
    const char* stop = begin + window;
    // Short lines are common, so the first bytes are looked at one by one; the rest of a
    // long line goes to memchr, which is fast over long stretches.
    const char* quick_stop = begin + std::min<file_offset>(window, 16);
    const char* brk = begin;
    while (brk < quick_stop && *brk != '\n' && *brk != '\r') ++brk;
    if (brk == quick_stop && brk < stop) {
        const char* lf = static_cast<const char*>(std::memchr(brk, '\n', stop - brk));
        const char* cr = static_cast<const char*>(std::memchr(brk, '\r', (lf ? lf : stop) - brk));
        brk = cr ? cr : lf ? lf : stop;
    }
    if (brk < stop) {
        const file_offset after = file_offset(brk - data_) + 1;
        // CR LF ends a row as one line break.
        return *brk == '\r' && after < length_ && data_[after] == '\n' ? after + 1 : after;
    }
    file_offset end = start + window;
    // A line exactly as long as a row keeps its line break, so no empty row follows it.
    if (end < length_ && (data_[end] == '\n' || data_[end] == '\r')) {
        const bool cr_lf = data_[end] == '\r' && end + 1 < length_ && data_[end + 1] == '\n';
        return end + (cr_lf ? 2 : 1);
    }
    // A wrapped row never splits a character: a cut inside a UTF-8 sequence moves back to
    // the sequence's first byte (as long as the row keeps at least one byte).
    if (end < length_) {
        file_offset cut = end;
        while (cut > start + 1 && end - cut < 3 && is_continuation_byte(data_[cut])) --cut;
        if (!is_continuation_byte(data_[cut])) end = cut;
    }
    return end;
}

bool Text_rows::BuildSome(file_offset budget) {
    const file_offset stop = file_offset(std::min<file_offset>(indexed_ + budget, length_));
    while (indexed_ < stop) {
        if (rows_ % rows_per_checkpoint == 0) checkpoints_.push_back(indexed_);
        const file_offset end = NextRowEnd(indexed_);
        longest_ = std::max<file_offset>(longest_, end - indexed_);
        indexed_ = end;
        ++rows_;
    }
    return indexed_ >= length_;
}

void Text_rows::CatchUp(const Text_rows& ahead) {
    checkpoints_.insert(checkpoints_.end(), ahead.checkpoints_.begin() + checkpoints_.size(),
                        ahead.checkpoints_.end());
    rows_ = ahead.rows_;
    indexed_ = ahead.indexed_;
    longest_ = ahead.longest_;
}

void Text_rows::StopHere() { length_ = indexed_; }

file_offset Text_rows::RowStart(file_offset row) const {
    row = std::clamp<file_offset>(row, 0, std::max<file_offset>(rows_ - 1, 0));
    if (checkpoints_.empty()) return 0;
    file_offset start = checkpoints_[row / rows_per_checkpoint];
    for (file_offset step = row % rows_per_checkpoint; step > 0; --step) start = NextRowEnd(start);
    return start;
}

file_offset Text_rows::RowOf(file_offset offset) const {
    if (rows_ == 0) return 0;
    auto after = std::upper_bound(checkpoints_.begin(), checkpoints_.end(), offset);
    const file_offset checkpoint = file_offset(after - checkpoints_.begin()) - 1;
    file_offset row = std::max<file_offset>(checkpoint, 0) * rows_per_checkpoint;
    file_offset start = checkpoints_[std::max<file_offset>(checkpoint, 0)];
    while (row < rows_ - 1) {
        const file_offset end = NextRowEnd(start);
        if (offset < end) break;
        start = end;
        ++row;
    }
    return row;
}

bool Text_rows::Wraps(file_offset row) const {
    if (row < 0 || row >= rows_) return false;
    const file_offset end = RowEnd(row);
    return end < length_ && end > 0 && data_[end - 1] != '\n' && data_[end - 1] != '\r';
}
