// Shell-style patterns over "/"-separated relative paths, as ignore files and the walk's
// include/exclude globs write them.
#pragma once

#include <bitset>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

struct glob_syntax {
    // "{c,h}" alternatives (nested, empty ones allowed). Ignore files keep braces as plain
    // bytes, as git reads them.
    bool braces = true;
    bool ignore_case = false;  // ASCII letters match either case
};

// A glob compiled once, matched against a path as a whole. `*` and `?` match within one
// level (never a "/"), `[abc]`, `[a-z]`, `[!a]` / `[^a]` and `[[:alpha:]]` match one byte
// of a set (never "/"), a backslash takes the next byte literally, and `**` as a whole level
// matches any number of levels: `**/x` is x at any depth, `a/**` everything below a,
// `a/**/b` b below a at any depth (a/b included); `**` inside a name is a `*`.
//
// Matching runs the glob as a small automaton over the path, one byte at a time with every
// place the glob may stand at held at once, so it takes at most (path length) x (glob
// length) steps: no glob, however many stars it has, backtracks.
class glob_pattern {
public:
    explicit glob_pattern(std::string_view text, glob_syntax syntax = {});

    // An invalid glob (an unclosed "[" or "{", a "}" without its "{", a lone "\" at the
    // end, an unknown class) matches nothing; error() says what is wrong with it.
    bool valid() const { return error_.empty(); }
    const std::string& error() const { return error_; }

    bool matches(std::string_view path) const;

    // One step of the automaton: consume one byte (byte, in_level, any_byte, set), or move
    // on without consuming (split to two places, jump), or accept.
    struct step {
        enum kind : uint8_t { byte, in_level, any_byte, set, split, jump, accept };
        kind what;
        uint8_t value = 0;     // byte
        uint32_t target = 0;   // split, jump: where to go (a split also goes on to the next)
        uint32_t set_at = 0;   // set: which of sets_
    };

    // Visits every step `from` leads to without consuming a byte: `live` is called with
    // the consuming and accepting ones. `first_visit(k)` marks k met and says whether it
    // was not met before; `pending` is room to work in.
    template <class First, class Live>
    static void follow(const std::vector<step>& steps, uint32_t from, std::vector<uint32_t>& pending,
                       First first_visit, Live live) {
        pending.push_back(from);
        while (!pending.empty()) {
            const uint32_t k = pending.back();
            pending.pop_back();
            if (!first_visit(k)) continue;
            const step& here = steps[k];
            if (here.what == step::split) {
                pending.push_back(here.target);
                pending.push_back(k + 1);
            } else if (here.what == step::jump) {
                pending.push_back(here.target);
            } else {
                live(k);
            }
        }
    }

private:
    friend class glob_compiler;

    bool consumes(const step& at, unsigned char c) const;
    bool run_small(std::string_view path) const;
    bool run_large(std::string_view path) const;

    std::vector<step> steps_;
    std::vector<std::bitset<256>> sets_;
    // For a glob of at most 64 steps, the places held are the bits of one word: here, for
    // each step, the consuming steps and the accepting one it leads to without consuming.
    std::vector<uint64_t> leads_to_;
    // Bytes every matching path begins and ends with (a quick refusal of most paths).
    std::string head_, tail_;
    bool is_literal_ = false;  // the glob is nothing but head_
    std::string error_;
};
