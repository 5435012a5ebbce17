#include "search_printer.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstring>
#include <memory>
#include <vector>

#include "Places.h"
#include "colour.h"
#include "path_text.h"

namespace {

// A file is shown as binary when its first 64 KiB hold a zero byte, as the walk judges.
constexpr size_t binary_probe_bytes = 64 * 1024;
// Where a long line is cut.
constexpr std::string_view cut_mark = "[...]";

bool looks_binary(std::string_view data) {
    return std::memchr(data.data(), 0, std::min(data.size(), binary_probe_bytes)) != nullptr;
}

// The line ends in [from, to), eight bytes at a time: a byte of a word is a line end when
// it is zero after an exclusive or with '\n' in every byte. Each byte lane of `lanes`
// counts the ends at its place, emptied into the total before any lane can overflow.
uint64_t line_ends_between(std::string_view data, size_t from, size_t to) {
    constexpr uint64_t ends = 0x0A0A0A0A0A0A0A0Aull, low7 = 0x7F7F7F7F7F7F7F7Full;
    constexpr uint64_t even_lanes = 0x00FF00FF00FF00FFull, add_pairs = 0x0001000100010001ull;
    uint64_t count = 0;
    while (from + 8 <= to) {
        uint64_t lanes = 0;
        for (int round = 0; round < 255 && from + 8 <= to; ++round, from += 8) {
            uint64_t word;
            std::memcpy(&word, data.data() + from, 8);
            const uint64_t bytes = word ^ ends;
            lanes += ~(((bytes & low7) + low7) | bytes | low7) >> 7;
        }
        count += (((lanes & even_lanes) + ((lanes >> 8) & even_lanes)) * add_pairs) >> 48;
    }
    for (; from < to; ++from) count += data[from] == '\n';
    return count;
}

// The end of the line that starts at or holds `from`: its line end, or the end of the data.
size_t line_end_at(std::string_view data, size_t from) {
    const void* found = std::memchr(data.data() + from, '\n', data.size() - from);
    return found ? static_cast<size_t>(static_cast<const char*>(found) - data.data()) : data.size();
}

// The start of the line that ends at `end` (a line end's offset, or the data's end).
size_t line_start_before(std::string_view data, size_t end) {
    const void* found = end == 0 ? nullptr : memrchr(data.data(), '\n', end);
    return found ? static_cast<size_t>(static_cast<const char*>(found) - data.data()) + 1 : 0;
}

// Moves `at` off the middle of a UTF-8 sequence, towards `step` (+1 or -1), within [low, high].
size_t utf8_boundary(std::string_view data, size_t at, int step, size_t low, size_t high) {
    while (at > low && at < high && (static_cast<unsigned char>(data[at]) & 0xC0) == 0x80) at += step;
    return at;
}

}  // namespace

struct search_printer::line {
    uint64_t number = 0;
    size_t start = 0;
    size_t end = 0;                                 // the line end's offset (not shown)
    std::vector<std::pair<size_t, size_t>> marks;  // the found places on it, clipped to it
};

// The bytes of a matched file: the ones the search kept, or else the file read again, into
// a block kept from file to file (grown, never cleared: no page is touched twice for
// nothing).
std::optional<std::string_view> search_printer::bytes_of(const file_report& report) {
    const f_buffer* buffer = report.places->buffer.get();
    if (buffer && buffer->data) return std::string_view(buffer->data, static_cast<size_t>(buffer->length));
    const int fd = ::open(std::string(report.source).c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
    if (fd < 0) return std::nullopt;
    struct stat info;
    size_t length = 0;
    bool whole = ::fstat(fd, &info) == 0;
    // One byte more than the size, so that the end is seen in one read when it stands.
    for (size_t wanted = whole ? static_cast<size_t>(info.st_size) + 1 : 0; whole;) {
        if (wanted > file_capacity_) {
            auto grown = std::make_unique_for_overwrite<char[]>(wanted);
            if (length > 0) std::memcpy(grown.get(), file_bytes_.get(), length);
            file_bytes_ = std::move(grown);
            file_capacity_ = wanted;
        }
        const ssize_t got = ::read(fd, file_bytes_.get() + length, file_capacity_ - length);
        if (got <= 0) {
            whole = got == 0;
            break;
        }
        length += static_cast<size_t>(got);
        if (length == file_capacity_) wanted = file_capacity_ * 2;
    }
    ::close(fd);
    if (!whole) return std::nullopt;
    return std::string_view(file_bytes_.get(), length);
}

void search_printer::print(const file_report& report) {
    if (!report.matched || !report.places) return;
    const std::optional<std::string_view> bytes = bytes_of(report);
    if (!bytes) return;
    const std::string_view data = *bytes;
    path_shown_ = escaped_text(report.path);
    if (looks_binary(data)) {
        uint64_t count = 0;
        for_each_place(*report.places, [&](const place_triple&) { ++count; });
        places_ += count;
        put_path();
        buffer_ += "binary file matches (" + std::to_string(count) + (count == 1 ? " place)\n" : " places)\n");
    } else {
        print_lines(report, data);
    }
    printed_file_ = true;
    flush();
}

void search_printer::put_path() {
    if (style_.heading && !style_.display.count) {
        if (printed_file_) buffer_ += '\n';
        put_coloured(colour_code::path, path_shown_);
        buffer_ += '\n';
    } else if (style_.with_path) {
        put_coloured(colour_code::path, path_shown_);
        buffer_ += style_.display.count ? ":" : ": ";
    }
}

void search_printer::print_lines(const file_report& report, std::string_view data) {
    // The matching lines, found by walking the places in file order and counting the line
    // ends passed on the way.
    std::vector<line> hits;
    const uint64_t max_count = style_.display.max_count;
    uint64_t number = 1;
    size_t start = 0, end = line_end_at(data, 0);
    bool full = false;
    const auto mark = [&](size_t from, size_t to) {
        if (hits.empty() || hits.back().number != number) {
            if (max_count != 0 && hits.size() == max_count) return false;
            hits.push_back({number, start, end, {}});
        }
        hits.back().marks.emplace_back(from, std::min(to, end));
        return true;
    };
    const auto move_to = [&](size_t offset) {
        if (offset <= end || end == data.size()) return;
        number += line_ends_between(data, end, offset);
        start = line_start_before(data, offset);
        end = line_end_at(data, offset);
    };
    for_each_place(*report.places, [&](const place_triple& place) {
        if (full) return;
        const size_t begin = static_cast<size_t>(place.begin), finish = static_cast<size_t>(place.end);
        // A file read again that has shrunk since the search shows the places it still holds.
        if (finish > data.size()) { full = true; return; }
        move_to(begin);
        if (!mark(begin, finish)) { full = true; return; }
        ++places_;
        // A place across line ends marks every line it touches.
        while (finish > end + 1 && end < data.size()) {
            move_to(end + 1);
            if (!mark(start, finish)) { full = true; return; }
        }
    });
    lines_ += hits.size();

    if (style_.display.count) {
        put_path();
        buffer_ += std::to_string(hits.size()) + '\n';
        return;
    }
    if (style_.heading) put_path();
    const size_t before = style_.display.before, after = style_.display.after;
    const bool context = before > 0 || after > 0;
    uint64_t last_shown = 0;  // the number of the last line shown of this file; 0 none
    for (size_t k = 0; k < hits.size(); ++k) {
        const line& hit = hits[k];
        const uint64_t first = std::max<uint64_t>(hit.number > before ? hit.number - before : 1, last_shown + 1);
        // "--" where lines are left out between groups, and between files' lines piped.
        const bool apart = last_shown > 0 ? first > last_shown + 1 : printed_file_ && !style_.heading;
        if (context && apart) buffer_ += "--\n";
        // The lines before, found backwards from the matching line's start.
        std::vector<line> lead;
        for (size_t at = hit.start; lead.size() < hit.number - first; ) {
            const size_t lead_end = at - 1;
            at = line_start_before(data, lead_end);
            lead.push_back({hit.number - lead.size() - 1, at, lead_end, {}});
        }
        for (auto shown = lead.rbegin(); shown != lead.rend(); ++shown) put_line(*shown, data, false);
        put_line(hit, data, true);
        last_shown = hit.number;
        // The lines after, up to the next matching line, which shows itself. `at` is the
        // line end of the last line shown; a line follows when bytes follow it.
        const uint64_t next_hit = k + 1 < hits.size() ? hits[k + 1].number : UINT64_MAX;
        for (size_t at = hit.end; last_shown - hit.number < after && last_shown + 1 < next_hit && at + 1 < data.size();) {
            const line follow{last_shown + 1, at + 1, line_end_at(data, at + 1), {}};
            put_line(follow, data, false);
            last_shown = follow.number;
            at = follow.end;
        }
    }
}

void search_printer::put_line(const line& shown, std::string_view data, bool matching) {
    const char separator = matching ? ':' : '-';
    if (style_.with_path && !style_.heading) {
        put_coloured(colour_code::path, path_shown_);
        buffer_ += separator;
    }
    put_coloured(colour_code::line_number, std::to_string(shown.number));
    buffer_ += separator;
    if (style_.display.column && matching) {
        buffer_ += std::to_string(shown.marks.front().first - shown.start + 1);
        buffer_ += separator;
    }
    // A line longer than the limit shows the stretch around its first place.
    size_t from = shown.start, to = shown.end;
    const size_t limit = style_.max_columns;
    if (limit > 0 && to - from > limit) {
        const auto [anchor, anchor_end] = matching ? shown.marks.front() : std::pair{from, from};
        const size_t room = limit > anchor_end - anchor ? (limit - (anchor_end - anchor)) / 2 : 0;
        from = anchor - std::min(room, anchor - shown.start);
        to = std::min(shown.end, from + limit);
        if (to - from < limit) from = to - limit;
        from = utf8_boundary(data, from, 1, shown.start, to);
        to = utf8_boundary(data, to, -1, from, shown.end);
    }
    if (from > shown.start) buffer_ += cut_mark;
    put_text(data, shown, from, to);
    if (to < shown.end) buffer_ += cut_mark;
    buffer_ += '\n';
}

// The text of a line from `from` to `to`, its found places highlighted when colouring.
void search_printer::put_text(std::string_view data, const line& shown, size_t from, size_t to) {
    if (!style_.colour) {
        buffer_.append(data.substr(from, to - from));
        return;
    }
    size_t at = from;
    for (const auto& [begin, end] : shown.marks) {
        const size_t mark_from = std::clamp(begin, at, to), mark_to = std::clamp(end, mark_from, to);
        buffer_.append(data.substr(at, mark_from - at));
        if (mark_to > mark_from) put_coloured(colour_code::found, data.substr(mark_from, mark_to - mark_from));
        at = mark_to;
    }
    buffer_.append(data.substr(at, to - at));
}

void search_printer::put_coloured(const char* code, std::string_view text) {
    if (style_.colour) buffer_ += code;
    buffer_.append(text);
    if (style_.colour) buffer_ += colour_code::reset;
}

void search_printer::flush() {
    std::fwrite(buffer_.data(), 1, buffer_.size(), out_);
    buffer_.clear();
}
