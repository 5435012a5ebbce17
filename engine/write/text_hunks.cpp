// Finding the changed lines by walking both sides at once: equal stretches are passed with
// a block compare, and only the few lines after a difference are split and compared.
#include "Text_hunks.h"

#include <algorithm>
#include <cstring>

namespace {

// Lines compared after a difference before giving up and calling one line of each side
// changed; this keeps a file whose every line changed from costing the square of its length.
constexpr size_t reach = 100;

// A line start of one side: its 0-based number and its byte offset.
struct position {
    size_t line = 0;
    size_t byte = 0;
};

// One run of lines that differ: [old_begin, old_end) became [new_begin, new_end).
struct change {
    position old_begin, old_end, new_begin, new_end;
};

size_t common_prefix(const char* a, const char* b, size_t count) {
    constexpr size_t block = 4096;
    size_t at = 0;
    while (count - at >= block && std::memcmp(a + at, b + at, block) == 0) at += block;
    while (at < count && a[at] == b[at]) ++at;
    return at;
}

size_t line_feeds(std::string_view text) {
    size_t count = 0;
    for (const char* at = text.data(), *end = at + text.size();;) {
        const void* feed = std::memchr(at, '\n', size_t(end - at));
        if (!feed) return count;
        ++count;
        at = static_cast<const char*>(feed) + 1;
    }
}

// One past the line feed of the line that starts at `start`, or the end of the text.
size_t line_end(std::string_view text, size_t start) {
    const void* feed = std::memchr(text.data() + start, '\n', text.size() - start);
    return feed ? size_t(static_cast<const char*>(feed) - text.data()) + 1 : text.size();
}

// The lines of one side from a line start on, split only as far as they are asked for.
class line_list {
public:
    line_list(std::string_view text, size_t start) : text_(text), starts_{start} {}

    // Splits until `wanted` lines are known or the text has ended; returns the lines known.
    size_t known(size_t wanted) {
        while (starts_.size() <= wanted && starts_.back() < text_.size())
            starts_.push_back(line_end(text_, starts_.back()));
        return starts_.size() - 1;
    }
    std::string_view line(size_t k) const { return text_.substr(starts_[k], starts_[k + 1] - starts_[k]); }
    size_t start(size_t k) const { return starts_[k]; }

private:
    std::string_view text_;
    std::vector<size_t> starts_;
};

// The nearest pair of lines after a difference at which both sides are equal again: the
// pair (i, j), counted from the differing lines, with the least i + j such that old line i
// equals new line j; both counts when the sides never meet again.
std::pair<size_t, size_t> meeting_point(line_list& before, line_list& after) {
    for (size_t sum = 1;; ++sum) {
        // A side that has fewer lines than asked for has ended; its count is then exact.
        const size_t old_left = before.known(sum + 1), new_left = after.known(sum + 1);
        if (sum >= old_left + new_left) return {old_left, new_left};
        if (sum > reach) return {1, 1};
        const size_t lowest = sum > new_left - 1 ? sum - (new_left - 1) : 0;
        for (size_t i = lowest; i <= std::min(sum, old_left - 1); ++i)
            if (before.line(i) == after.line(sum - i)) return {i, sum - i};
    }
}

// The end of a side from a line start: its number of lines and its length.
position side_end(std::string_view text, position from) {
    const std::string_view rest = text.substr(from.byte);
    const size_t partial = !rest.empty() && rest.back() != '\n' ? 1 : 0;
    return {from.line + line_feeds(rest) + partial, text.size()};
}

std::vector<change> changes_between(std::string_view before, std::string_view after,
                                    const std::atomic<bool>* stop) {
    std::vector<change> changes;
    position old_at, new_at;
    while (!(stop && stop->load(std::memory_order_relaxed))) {
        const size_t old_left = before.size() - old_at.byte, new_left = after.size() - new_at.byte;
        const size_t same = common_prefix(before.data() + old_at.byte, after.data() + new_at.byte,
                                          std::min(old_left, new_left));
        if (same == old_left && same == new_left) break;
        // The whole lines inside the equal stretch are equal on both sides.
        const size_t last_feed = before.substr(old_at.byte, same).rfind('\n');
        if (last_feed != std::string_view::npos) {
            const size_t lines = line_feeds(before.substr(old_at.byte, last_feed + 1));
            old_at = {old_at.line + lines, old_at.byte + last_feed + 1};
            new_at = {new_at.line + lines, new_at.byte + last_feed + 1};
        }
        change next{old_at, {}, new_at, {}};
        if (old_at.byte < before.size() && new_at.byte < after.size()) {
            line_list old_lines(before, old_at.byte), new_lines(after, new_at.byte);
            const auto [i, j] = meeting_point(old_lines, new_lines);
            next.old_end = {old_at.line + i, old_lines.start(i)};
            next.new_end = {new_at.line + j, new_lines.start(j)};
        } else {
            next.old_end = side_end(before, old_at);
            next.new_end = side_end(after, new_at);
        }
        changes.push_back(next);
        old_at = next.old_end;
        new_at = next.new_end;
    }
    return changes;
}

// Moves a line start up to `lines` lines back; returns how many it moved.
size_t lines_back(std::string_view text, size_t& start, size_t lines) {
    size_t moved = 0;
    for (; moved < lines && start > 0; ++moved)
        start = start < 2 ? 0 : text.rfind('\n', start - 2) + 1;  // npos + 1 is 0
    return moved;
}

// Moves a line start up to `lines` lines on; returns how many it moved.
size_t lines_on(std::string_view text, size_t& start, size_t lines) {
    size_t moved = 0;
    for (; moved < lines && start < text.size(); ++moved) start = line_end(text, start);
    return moved;
}

void add_run(text_hunk& hunk, hunk_lines::kind_type kind, size_t begin, size_t end, size_t old_line,
             size_t new_line, size_t count) {
    if (count > 0) hunk.runs.push_back({kind, begin, end, old_line, new_line, count});
}

}  // namespace

std::vector<text_hunk> text_hunks(std::string_view before, std::string_view after, size_t context,
                                  const std::atomic<bool>* stop) {
    const std::vector<change> changes = changes_between(before, after, stop);
    std::vector<text_hunk> hunks;
    for (size_t first = 0; first < changes.size();) {
        // Changes closer than twice the context share one hunk.
        size_t last = first;
        while (last + 1 < changes.size() &&
               changes[last + 1].old_begin.line - changes[last].old_end.line <= 2 * context)
            ++last;
        text_hunk hunk;
        size_t lead_start = changes[first].old_begin.byte;
        const size_t lead = lines_back(before, lead_start, context);
        hunk.old_first = changes[first].old_begin.line - lead;
        hunk.new_first = changes[first].new_begin.line - lead;
        add_run(hunk, hunk_lines::context, lead_start, changes[first].old_begin.byte, hunk.old_first,
                hunk.new_first, lead);
        for (size_t k = first; k <= last; ++k) {
            const change& at = changes[k];
            if (k > first) {
                const change& prior = changes[k - 1];
                add_run(hunk, hunk_lines::context, prior.old_end.byte, at.old_begin.byte,
                        prior.old_end.line, prior.new_end.line, at.old_begin.line - prior.old_end.line);
            }
            add_run(hunk, hunk_lines::removed, at.old_begin.byte, at.old_end.byte, at.old_begin.line,
                    at.new_begin.line, at.old_end.line - at.old_begin.line);
            add_run(hunk, hunk_lines::added, at.new_begin.byte, at.new_end.byte, at.old_end.line,
                    at.new_begin.line, at.new_end.line - at.new_begin.line);
        }
        const change& end = changes[last];
        size_t trail_end = end.old_end.byte;
        const size_t trail = lines_on(before, trail_end, context);
        add_run(hunk, hunk_lines::context, end.old_end.byte, trail_end, end.old_end.line,
                end.new_end.line, trail);
        hunk.old_count = end.old_end.line + trail - hunk.old_first;
        hunk.new_count = end.new_end.line + trail - hunk.new_first;
        hunks.push_back(std::move(hunk));
        first = last + 1;
    }
    return hunks;
}

namespace {

// The lines of the content a change needs: its own lines and `context` lines either side.
struct line_window {
    size_t begin, end;
};

line_window window_of(std::string_view text, const changed_span& span, size_t context) {
    const size_t first = size_t(span.old_begin);
    size_t begin = first == 0 ? 0 : text.rfind('\n', first - 1) + 1;  // npos + 1 is 0
    lines_back(text, begin, context);
    size_t end = line_end(text, size_t(std::max(span.old_end, span.old_begin + 1)) - 1);
    lines_on(text, end, context);
    return {begin, end};
}

}  // namespace

change_hunks text_hunks_of_changes(std::string_view before, const output_changes& changes,
                                   size_t context, const std::atomic<bool>* stop) {
    change_hunks out;
    const std::vector<changed_span>& spans = changes.spans;
    size_t counted_byte = 0, counted_line = 0;  // the line number of a line start
    int64_t added_lines = 0;  // lines the output has more than the content up to here
    size_t written_at = 0;
    line_window next = spans.empty() ? line_window{} : window_of(before, spans[0], context);
    for (size_t first = 0; first < spans.size() && !(stop && stop->load(std::memory_order_relaxed));) {
        // Windows that overlap or touch are compared as one, as their changes would share
        // a hunk of the whole file.
        line_window window = next;
        size_t last = first;
        while (last + 1 < spans.size()) {
            next = window_of(before, spans[last + 1], context);
            if (next.begin > window.end) break;
            window.end = std::max(window.end, next.end);
            ++last;
        }
        counted_line += line_feeds(before.substr(counted_byte, window.begin - counted_byte));
        counted_byte = window.begin;

        std::string output;
        size_t at = window.begin;
        for (size_t k = first; k <= last; ++k) {
            output.append(before.substr(at, size_t(spans[k].old_begin) - at));
            const size_t length = size_t(spans[k].new_end - spans[k].new_begin);
            output.append(changes.written, written_at, length);
            written_at += length;
            at = size_t(spans[k].old_end);
        }
        output.append(before.substr(at, window.end - at));

        const std::string_view input = before.substr(window.begin, window.end - window.begin);
        const size_t new_first_line = size_t(int64_t(counted_line) + added_lines);
        for (text_hunk& hunk : text_hunks(input, output, context, stop)) {
            hunk.old_first += counted_line;
            hunk.new_first += new_first_line;
            for (hunk_lines& run : hunk.runs) {
                if (run.kind == hunk_lines::added) {
                    // Only the added lines are kept of the window's output.
                    const size_t kept = out.added.size();
                    out.added.append(output, run.begin, run.end - run.begin);
                    run.end = kept + run.end - run.begin;
                    run.begin = kept;
                } else {
                    run.begin += window.begin;
                    run.end += window.begin;
                }
                run.old_line += counted_line;
                run.new_line += new_first_line;
            }
            out.hunks.push_back(std::move(hunk));
        }
        added_lines += int64_t(line_feeds(output)) - int64_t(line_feeds(input));
        first = last + 1;
    }
    return out;
}
