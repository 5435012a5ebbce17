// Turns a glob's text into the steps of its automaton.
#include <string_view>

#include "walk/glob.h"

namespace {

using step = glob_pattern::step;

bool is_upper(unsigned char c) { return c >= 'A' && c <= 'Z'; }
bool is_lower(unsigned char c) { return c >= 'a' && c <= 'z'; }
bool is_digit(unsigned char c) { return c >= '0' && c <= '9'; }
bool is_graph(unsigned char c) { return c > ' ' && c < 0x7f; }

// The bytes of a "[:name:]" class (ASCII, whatever the locale); false for an unknown name.
bool add_class(std::string_view name, std::bitset<256>& set) {
    struct named {
        std::string_view name;
        bool (*holds)(unsigned char);
    };
    static constexpr named classes[] = {
        {"alnum", [](unsigned char c) { return is_upper(c) || is_lower(c) || is_digit(c); }},
        {"alpha", [](unsigned char c) { return is_upper(c) || is_lower(c); }},
        {"blank", [](unsigned char c) { return c == ' ' || c == '\t'; }},
        {"cntrl", [](unsigned char c) { return c < ' ' || c == 0x7f; }},
        {"digit", is_digit},
        {"graph", is_graph},
        {"lower", is_lower},
        {"print", [](unsigned char c) { return c == ' ' || is_graph(c); }},
        {"punct", [](unsigned char c) { return is_graph(c) && !is_upper(c) && !is_lower(c) && !is_digit(c); }},
        {"space", [](unsigned char c) { return c == ' ' || (c >= '\t' && c <= '\r'); }},
        {"upper", is_upper},
        {"xdigit", [](unsigned char c) { return is_digit(c) || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F'); }},
    };
    for (const named& row : classes) {
        if (row.name != name) continue;
        for (unsigned c = 0; c < 256; ++c)
            if (row.holds(static_cast<unsigned char>(c))) set.set(c);
        return true;
    }
    return false;
}

// Adds the other case of every ASCII letter in the set.
void fold_case(std::bitset<256>& set) {
    for (unsigned c = 'a'; c <= 'z'; ++c) {
        const unsigned upper = c - 'a' + 'A';
        if (set[c] || set[upper]) set.set(c).set(upper);
    }
}

}  // namespace

// Reads the glob left to right once, emitting steps as it goes; a brace group becomes a
// chain of splits, one per alternative, whose ends jump past the group.
class glob_compiler {
public:
    glob_compiler(std::string_view text, glob_syntax syntax, glob_pattern& out)
        : text_(text), syntax_(syntax), out_(out) {}

    void run() {
        sequence(true);
        if (!out_.error_.empty()) return;
        out_.steps_.push_back({step::accept});
        fixed_ends();
        fill_leads();
    }

private:
    // Compiles up to the end of the text or, inside braces, to the "," or "}" that ends
    // the alternative. `level_start`: whether the sequence starts a level (at the start of
    // the glob, or after a "/").
    void sequence(bool level_start) {
        bool after_levels = false;  // the last thing compiled was a "**/"
        while (at_ < text_.size() && out_.error_.empty()) {
            const char c = text_[at_];
            if (syntax_.braces && depth_ > 0 && (c == ',' || c == '}')) return;
            bool now_level_start = false;
            if (syntax_.braces && c == '{') {
                ++at_;
                group(level_start);
            } else if (syntax_.braces && c == '}') {
                fail("'}' has no '{' before it");
            } else if (c == '*') {
                if (stars(level_start, after_levels)) {
                    after_levels = true;
                    level_start = true;
                    continue;
                }
            } else if (c == '?') {
                ++at_;
                out_.steps_.push_back({step::in_level});
            } else if (c == '[') {
                bracket();
            } else if (c == '\\') {
                if (at_ + 1 == text_.size()) {
                    fail("it ends with a lone '\\'");
                    return;
                }
                now_level_start = text_[at_ + 1] == '/';
                plain_byte(static_cast<unsigned char>(text_[at_ + 1]));
                at_ += 2;
            } else {
                now_level_start = c == '/';
                plain_byte(static_cast<unsigned char>(c));
                ++at_;
            }
            level_start = now_level_start;
            after_levels = false;
        }
    }

    // A run of "*" at at_. Returns true when it was a "**/" (any number of whole levels).
    bool stars(bool level_start, bool after_levels) {
        const size_t first = at_;
        while (at_ < text_.size() && text_[at_] == '*') ++at_;
        const bool at_end = at_ == text_.size() ||
                            (syntax_.braces && depth_ > 0 && (text_[at_] == ',' || text_[at_] == '}'));
        const bool whole_level = at_ - first == 2 && level_start && (at_end || text_[at_] == '/');
        if (whole_level && !at_end) {
            ++at_;  // the "/"
            if (!after_levels) any_levels();  // "**/**/" is "**/"
            return true;
        }
        loop(whole_level ? step::any_byte : step::in_level);
        return false;
    }

    // Zero or more of one consuming step.
    void loop(step::kind what) {
        auto& steps = out_.steps_;
        const uint32_t at = static_cast<uint32_t>(steps.size());
        steps.push_back({step::split, 0, at + 3});
        steps.push_back({what});
        steps.push_back({step::jump, 0, at});
    }

    // "**/": nothing, or any bytes that end with a "/".
    void any_levels() {
        auto& steps = out_.steps_;
        const uint32_t at = static_cast<uint32_t>(steps.size());
        steps.push_back({step::split, 0, at + 5});
        steps.push_back({step::split, 0, at + 4});
        steps.push_back({step::any_byte});
        steps.push_back({step::jump, 0, at + 1});
        steps.push_back({step::byte, '/'});
    }

    // The alternatives of a "{...}" whose "{" is behind at_.
    void group(bool level_start) {
        auto& steps = out_.steps_;
        std::vector<uint32_t> ends;  // the jumps past the group
        ++depth_;
        for (;;) {
            const uint32_t split = static_cast<uint32_t>(steps.size());
            steps.push_back({step::split});
            sequence(level_start);
            if (!out_.error_.empty()) return;
            if (at_ == text_.size()) {
                fail("'{' is not closed");
                return;
            }
            if (text_[at_++] == '}') {
                steps[split].target = split + 1;  // the last alternative: nothing else to try
                break;
            }
            ends.push_back(static_cast<uint32_t>(steps.size()));
            steps.push_back({step::jump});
            steps[split].target = static_cast<uint32_t>(steps.size());
        }
        --depth_;
        for (uint32_t end : ends) steps[end].target = static_cast<uint32_t>(steps.size());
    }

    // A "[...]" set at at_.
    void bracket() {
        size_t k = at_ + 1;
        const bool negated = k < text_.size() && (text_[k] == '!' || text_[k] == '^');
        if (negated) ++k;
        std::bitset<256> set;
        for (bool first = true;; first = false) {
            if (k >= text_.size()) {
                fail("'[' is not closed");
                return;
            }
            if (text_[k] == ']' && !first) break;
            if (text_.compare(k, 2, "[:") == 0) {
                const size_t close = text_.find(":]", k + 2);
                if (close != std::string_view::npos) {
                    const std::string_view name = text_.substr(k + 2, close - k - 2);
                    if (!add_class(name, set)) {
                        fail("no class [:" + std::string(name) + ":]");
                        return;
                    }
                    k = close + 2;
                    continue;
                }
            }
            unsigned char low = 0, high = 0;
            if (!set_byte(k, low)) return;
            high = low;
            if (k + 1 < text_.size() && text_[k] == '-' && text_[k + 1] != ']') {
                ++k;
                if (!set_byte(k, high)) return;
            }
            for (unsigned c = low; c <= high; ++c) set.set(c);
        }
        at_ = k + 1;
        if (syntax_.ignore_case) fold_case(set);
        if (negated) set.flip();
        set.reset('/');
        add_set(set);
    }

    // The byte of a set at k (a backslash takes the next one), k moved past it.
    bool set_byte(size_t& k, unsigned char& byte) {
        if (text_[k] == '\\') {
            if (++k == text_.size()) {
                fail("'[' is not closed");
                return false;
            }
        }
        byte = static_cast<unsigned char>(text_[k++]);
        return true;
    }

    void plain_byte(unsigned char c) {
        if (syntax_.ignore_case && (is_upper(c) || is_lower(c))) {
            std::bitset<256> set;
            set.set(c);
            fold_case(set);
            add_set(set);
            return;
        }
        out_.steps_.push_back({step::byte, c});
    }

    void add_set(const std::bitset<256>& set) {
        out_.steps_.push_back({step::set, 0, 0, static_cast<uint32_t>(out_.sets_.size())});
        out_.sets_.push_back(set);
    }

    void fail(std::string why) {
        out_.error_ = std::move(why);
        out_.steps_.clear();
        out_.sets_.clear();
    }

    // The bytes every match begins and ends with: runs of plain bytes at either end that
    // no split or jump leads into (the tail's first step aside).
    void fixed_ends() {
        const auto& steps = out_.steps_;
        const size_t accept = steps.size() - 1;
        std::vector<bool> entered(steps.size(), false);
        for (const step& at : steps)
            if (at.what == step::split || at.what == step::jump) entered[at.target] = true;
        size_t head = 0;
        while (head < accept && steps[head].what == step::byte && !entered[head]) ++head;
        size_t tail = accept;
        while (tail > head && steps[tail - 1].what == step::byte && !entered[tail]) --tail;
        for (size_t k = 0; k < head; ++k) out_.head_ += static_cast<char>(steps[k].value);
        for (size_t k = tail; k < accept; ++k) out_.tail_ += static_cast<char>(steps[k].value);
        out_.is_literal_ = head == accept;
    }

    // For each step, the bit of every consuming or accepting step it leads to without
    // consuming a byte (itself, when it is one), where the steps fit in a word.
    void fill_leads() {
        const auto& steps = out_.steps_;
        if (steps.size() > 64) return;
        std::vector<uint32_t> pending;
        for (uint32_t k = 0; k < steps.size(); ++k) {
            uint64_t seen = 0, live = 0;
            glob_pattern::follow(
                steps, k, pending,
                [&](uint32_t at) {
                    const bool first = (seen >> at & 1) == 0;
                    seen |= uint64_t{1} << at;
                    return first;
                },
                [&](uint32_t at) { live |= uint64_t{1} << at; });
            out_.leads_to_.push_back(live);
        }
    }

    std::string_view text_;
    glob_syntax syntax_;
    glob_pattern& out_;
    size_t at_ = 0;
    int depth_ = 0;  // brace groups open around at_
};

glob_pattern::glob_pattern(std::string_view text, glob_syntax syntax) {
    glob_compiler(text, syntax, *this).run();
}
