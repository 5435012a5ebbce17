// Runs a compiled glob over a path: every place the glob may stand at after each byte is
// held at once, each at most once, so a path costs at most its length times the glob's.
#include "walk/glob.h"

#include <algorithm>
#include <bit>

namespace {

// The lists one thread's matches work in, kept between calls so that the walk, which
// matches every entry against every rule, allocates nothing per match.
struct match_lists {
    std::vector<uint32_t> now, next, pending;
    std::vector<uint32_t> added_in;  // the round a step was last added in
    uint32_t round = 0;

    void next_round() {
        if (++round != 0) return;
        std::fill(added_in.begin(), added_in.end(), 0);  // wrapped around
        round = 1;
    }
};

thread_local match_lists lists;

using step = glob_pattern::step;

// Adds `at`, and every step it leads to without consuming a byte, to `list`: the
// consuming steps and the accepting one.
void add(const std::vector<step>& steps, std::vector<uint32_t>& list, uint32_t at) {
    glob_pattern::follow(
        steps, at, lists.pending,
        [](uint32_t k) {
            if (lists.added_in[k] == lists.round) return false;
            lists.added_in[k] = lists.round;
            return true;
        },
        [&list](uint32_t k) { list.push_back(k); });
}

}  // namespace

bool glob_pattern::consumes(const step& at, unsigned char c) const {
    switch (at.what) {
    case step::byte: return c == at.value;
    case step::in_level: return c != '/';
    case step::any_byte: return true;
    case step::set: return sets_[at.set_at][c];
    default: return false;
    }
}

bool glob_pattern::matches(std::string_view path) const {
    if (!valid()) return false;
    if (path.size() < head_.size() + tail_.size() || !path.starts_with(head_) || !path.ends_with(tail_)) return false;
    if (is_literal_) return path.size() == head_.size();
    return leads_to_.empty() ? run_large(path) : run_small(path);
}

bool glob_pattern::run_small(std::string_view path) const {
    uint64_t now = leads_to_[0];
    for (const char byte : path) {
        uint64_t next = 0;
        for (uint64_t left = now; left != 0; left &= left - 1) {
            const unsigned k = static_cast<unsigned>(std::countr_zero(left));
            if (consumes(steps_[k], static_cast<unsigned char>(byte))) next |= leads_to_[k + 1];
        }
        if (next == 0) return false;
        now = next;
    }
    return (now >> (steps_.size() - 1) & 1) != 0;  // the accepting step is the last
}

bool glob_pattern::run_large(std::string_view path) const {
    if (lists.added_in.size() < steps_.size()) lists.added_in.resize(steps_.size(), 0);
    std::vector<uint32_t>& now = lists.now;
    std::vector<uint32_t>& next = lists.next;
    now.clear();
    lists.next_round();
    add(steps_, now, 0);
    for (const char byte : path) {
        if (now.empty()) return false;
        next.clear();
        lists.next_round();
        for (const uint32_t k : now)
            if (consumes(steps_[k], static_cast<unsigned char>(byte))) add(steps_, next, k + 1);
        now.swap(next);
    }
    return std::any_of(now.begin(), now.end(), [this](uint32_t k) { return steps_[k].what == step::accept; });
}
