// Pattern terms, ignore case and whole word, and files with a UTF-16 byte-order mark:
// what the search finds and what the writer makes of it.
#include <gtest/gtest.h>

#include <optional>

#include "search/pattern_term.h"
#include "search_test_support.h"
#include "test_dispose_support.h"

namespace {

using namespace search_test;

// The bytes of UTF-16 text in either order, with its byte-order mark.
std::string utf16(std::u16string_view text, bool little_endian) {
    // The mark comes first. Each code unit is then split into its low and high byte, and the pair
    // is emitted in the chosen byte order.
    std::string bytes = little_endian ? "\xFF\xFE" : "\xFE\xFF";
    for (char16_t unit : text) {
        const char low = static_cast<char>(unit & 0xFF), high = static_cast<char>(unit >> 8);
        bytes += little_endian ? low : high;
        bytes += little_endian ? high : low;
    }
    return bytes;
}
std::string le(std::u16string_view text) { return utf16(text, true); }
std::string be(std::u16string_view text) { return utf16(text, false); }

// Settings builders: a term of the given kind, then switches, scope and operation.
struct setting {
    // Every builder method changes opts and returns *this, so calls chain after term().
    options opts;
    setting& pattern() { opts.text_type = text_type_choice::pattern; return *this; }
    setting& kind() { opts.text_type = text_type_choice::particular; return *this; }
    // Links the first term to the second with or_next and fills in the second term's text.
    setting& or_term(const std::string& text) {
        opts.terms[0].next_logic = logic_choice::or_next;
        opts.terms[1].text = text;
        return *this;
    }
    setting& ignore_case() { opts.ignore_case = true; return *this; }
    setting& whole_word() { opts.whole_word = true; return *this; }
    // The scope becomes each line with Unix line ends, starting at `begin` within every line.
    // end_position 0 is passed as given.
    setting& lines(file_offset begin) {
        opts.position = position_choice::line;
        opts.line_format = line_format_choice::unix_lf;
        opts.begin_position = begin;
        opts.end_position = 0;
        return *this;
    }
    setting& block(file_offset start, file_offset finish) {
        opts.position = position_choice::block;
        opts.block_start = start;
        opts.block_finish = finish;
        return *this;
    }
    setting& binary() { opts.file_format = file_format_choice::binary; return *this; }
    setting& replace(const std::string& text) { opts.operates = operation_choice::replace; opts.replace_text = text; return *this; }
    setting& insert_after(const std::string& text) {
        opts.operates = operation_choice::insert;
        opts.insert_option = insert_choice::after;
        opts.insert_text = text;
        return *this;
    }
    setting& fill() { opts.operates = operation_choice::remove; opts.delete_option = delete_choice::fill; return *this; }
};
// replace_text is emptied. Cases that pick no operation expect their matches to vanish, as
// caret_at_window_not_line turns "xab" into "x".
setting term(const std::string& text) {
    setting s;
    s.opts.terms[0].text = text;
    s.opts.replace_text = "";
    return s;
}

struct pattern_case {
    const char* title;
    std::string content;
    options opts;
    // a and b hold the ranges found for the first and second term. A case matches when either one
    // is non-empty.
    ranges a;                           // empty: the file does not match
    std::optional<std::string> output;  // what the writer makes of a match
    ranges b = {};
};

// Searches `content` like the search step, then writes the match like the finishing step.
struct searched_and_written {
    search_outcome outcome;
    std::optional<std::string> output;
};

// output stays empty unless the search calls back with a matched pack.
searched_and_written search_and_write(const std::string& content, const options& opts) {
    searched_and_written done;
    done.outcome = search_bytes(content, opts,
                                [&](const _pack& pack) { done.output = dispose_test::written_output(pack); });
    return done;
}

// missing_groups_and_dollars gives a worked example. For the first match, "$2" is empty, as are
// the never-defined "$7" and "${x}". "$$" gives one dollar, and the trailing "$" stays as text. So
// "a" becomes "[$]$", and "b", with $2 set, becomes "[b$]$".
std::vector<pattern_case> pattern_cases() {
    // UTF-16 ranges count bytes, including the two-byte mark. In le(u"a cat, a Cat"), "cat" starts
    // at unit 2, so at byte 2+4=6, and ends at 12; "Cat" is unit 9, so bytes 20 to 26. In
    // utf16le_unit_aligned_only, the bytes 61 00 straddle two units and are not matched. In
    // odd_length_mark_is_bytes, the odd length makes the mark plain bytes.
    return {
        {"groups_replace", "uint32_t x; int8_t y;", term("(\\w+)_t\\b").pattern().replace("$1").opts,
         {{0, 8}, {12, 18}}, "uint32 x; int8 y;"},
        {"named_and_numbered_groups", "a=1 bb=22",
         term("(?<w>[a-z]+)=(\\d+)").pattern().replace("$2=${w}${1}").opts, {{0, 3}, {4, 9}},
         "1=aa 22=bbbb"},
        {"missing_groups_and_dollars", "ab", term("(a)|(b)").pattern().replace("[$2$7${x}$$]$").opts,
         {{0, 1}, {1, 2}}, "[$]$[b$]$"},
        {"insert_whole_match", "a12b3", term("\\d+").pattern().insert_after("<$0>").opts,
         {{1, 3}, {4, 5}}, "a12<12>b3<3>"},
        {"groups_of_two_terms", "a b", term("(a)").pattern().or_term("(b)").replace("[$1]").opts,
         {{0, 1}}, "[a] [b]", {{2, 3}}},
        {"caret_at_each_line_window", "ab\nxab\nab\n", term("^ab").pattern().lines(0).replace("Z").opts,
         {{0, 2}, {7, 9}}, "Z\nxab\nZ\n"},
        {"caret_at_window_not_line", "ab\nxab\nab\n", term("^ab").pattern().lines(1).opts, {{4, 6}},
         "ab\nx\nab\n"},
        {"dollar_at_each_line_end", "ab\ncb\n", term("b$").pattern().lines(0).replace("!").opts,
         {{1, 2}, {4, 5}}, "a!\nc!\n"},
        {"caret_and_dollar_at_every_line_of_the_file", "ab\nxab\nab", term("^ab|b$").pattern().replace("Z").opts,
         {{0, 2}, {5, 6}, {7, 9}}, "Z\nxaZ\nZ"},
        {"whole_window_anchors_on_request", "ab\nab\nab", term("(?-m)^ab|ab$").pattern().replace("Z").opts,
         {{0, 2}, {6, 8}}, "Z\nab\nZ"},
        {"dot_stops_at_a_line_end", "a1\na2\n", term("a.*").pattern().replace("X").opts, {{0, 2}, {3, 5}},
         "X\nX\n"},
        {"line_end_still_matched_across", "a1\na2", term("1\\na").pattern().replace("-").opts, {{1, 4}}, "a-2"},
        {"pattern_only_inside_block", "abcabcabc", term("^abc|abc$").pattern().block(2, 6).opts,
         {{3, 6}}, "abcabc"},
        {"empty_matches_are_skipped", "axxbx", term("x*").pattern().replace("-").opts,
         {{1, 3}, {4, 5}}, "a-b-"},
        {"only_empty_matches", "abc", term("\\b").pattern().opts, {}, std::nullopt},
        {"literal_ignore_case", "Foo fOO foo", term("foo").ignore_case().replace("bar").opts,
         {{0, 3}, {4, 7}, {8, 11}}, "bar bar bar"},
        {"literal_whole_word", "foo food _foo foo", term("foo").whole_word().replace("X").opts,
         {{0, 3}, {14, 17}}, "X food _foo X"},
        {"literal_whole_word_symbol_edge", "a-x -x", term("-x").whole_word().opts, {{4, 6}},
         "a-x "},
        {"literal_dollar_stays_text", "ab", term("a").replace("$1").opts, {{0, 1}}, "$1b"},
        {"pattern_ignore_case", "ABCd", term("[a-c]+").pattern().ignore_case().replace("-").opts,
         {{0, 3}}, "-d"},
        {"pattern_whole_word_backtracks", "FOO foo2 xfoo fo",
         term("fo+").pattern().ignore_case().whole_word().replace("_").opts, {{0, 3}, {14, 16}},
         "_ foo2 xfoo _"},
        {"binary_raw_bytes", std::string("\x00\x01\xFF" "ab\x00\x01\xFE", 8),
         term("\\x00\\x01[\\xFE\\xFF]").pattern().binary().replace("Z").opts, {{0, 3}, {5, 8}},
         "ZabZ"},
        {"utf8_mark_never_matched", "\xEF\xBB\xBFxyz", term("^.").pattern().replace("Q").opts,
         {{3, 4}}, "\xEF\xBB\xBFQyz"},
        {"utf16le_literal", le(u"a cat, a Cat"), term("cat").replace("dog").opts, {{6, 12}},
         le(u"a dog, a Cat")},
        {"utf16le_literal_ignore_case", le(u"a cat, a Cat"),
         term("CAT").ignore_case().replace("\xC3\xA9").opts, {{6, 12}, {20, 26}}, le(u"a \u00e9, a \u00e9")},
        {"utf16be_pattern_groups", be(u"\u00e9=1 x=22"),
         term("(\\w|\xC3\xA9)=(\\d+)").pattern().replace("\xC3\xBC$2$1").opts, {{2, 8}, {10, 18}},
         be(u"\u00fc1\u00e9 \u00fc22x")},
        {"utf16le_mark_never_matched", le(u"ab"), term("^.").pattern().replace("Q").opts, {{2, 4}},
         le(u"Qb")},
        {"utf16le_unit_aligned_only", le(u"\u6100\u0100"), term("a").opts, {}, std::nullopt},
        {"utf16be_fill_keeps_length", be(u"x42y"), term("42").fill().opts, {{4, 8}},
         be(u"x") + std::string(4, '\0') + std::string("\0y", 2)},
        {"utf16le_kind_of_text", le(u"a12b"), term("Numerical").kind().replace("#").opts, {{4, 8}},
         le(u"a#b")},
        {"odd_length_mark_is_bytes", "\xFF\xFE" "abc", term("ab").replace("Z").opts, {{2, 4}},
         "\xFF\xFE" "Zc"},
    };
}

class PatternSearch : public ::testing::TestWithParam<pattern_case> {};

TEST_P(PatternSearch, finds_and_writes) {
    const pattern_case& c = GetParam();
    const searched_and_written done = search_and_write(c.content, c.opts);
    // A case counts as matching when either term found something.
    const bool matches = !c.a.empty() || !c.b.empty();
    EXPECT_EQ(done.outcome.result, matches ? 1 : -1);
    EXPECT_EQ(done.outcome.reason, matches ? reason_none : reason_no_match);
    EXPECT_EQ(done.outcome.found[0], c.a);
    EXPECT_EQ(done.outcome.found[1], c.b);
    // Without a match the writer callback never runs, so no output is expected.
    EXPECT_EQ(done.output, matches ? c.output : std::nullopt);
}

INSTANTIATE_TEST_SUITE_P(table, PatternSearch, ::testing::ValuesIn(pattern_cases()),
                         [](const ::testing::TestParamInfo<pattern_case>& info) {
                             // Each test is named after its case's title.
                             return std::string(info.param.title);
                         });

TEST(PatternErrors, InvalidPatternNamesThePlaceAndSearchesNothing) {
    // A valid pattern gives an empty error. An invalid one names the offset where parsing failed.
    EXPECT_EQ(pattern_error("(\\w+)_t\\b"), "");
    EXPECT_EQ(pattern_error("(ab"), "missing closing parenthesis at offset 3");
    EXPECT_NE(pattern_error("a{2,1}").find("at offset 5"), std::string::npos) << pattern_error("a{2,1}");

    // An invalid pattern in either term fails the whole file with reason_invalid_pattern, even
    // though "ok" alone would match.
    for (const options& opts : {term("(ab").pattern().opts, term("ok").pattern().or_term("[z").opts}) {
        const search_outcome outcome = search_bytes("(ab ok", opts);
        EXPECT_EQ(outcome.result, -1);
        EXPECT_EQ(outcome.reason, reason_invalid_pattern);
    }
}

TEST(PatternErrors, DeepBacktrackingOutgrowsTheJitStackAndStillMatches) {
    std::string content;
    // Fifty thousand "ab" pairs make 100000 bytes. The test expects a single match over all of
    // them.
    for (int k = 0; k < 50000; ++k) content += "ab";
    const search_outcome outcome = search_bytes(content, term("(a|b)*c?$").pattern().opts);
    EXPECT_EQ(outcome.result, 1);
    EXPECT_EQ(outcome.found[0], (ranges{{0, 100000}}));
}

TEST(PatternErrors, RunawayBacktrackingFailsTheFileInsteadOfHanging) {
    // Forty 'a's followed by "!" never satisfy "$", so "(a|aa)+$" keeps retrying split after
    // split. The search is expected to stop with reason_pattern_limit well inside 20 seconds.
    const std::string content = std::string(40, 'a') + "!";
    search_outcome outcome;
    EXPECT_TRUE(finishes_within(std::chrono::seconds(20), [&] {
        outcome = search_bytes(content, term("(a|aa)+$").pattern().opts);
    }));
    EXPECT_EQ(outcome.result, -1);
    EXPECT_EQ(outcome.reason, reason_pattern_limit);
}

}  // namespace
