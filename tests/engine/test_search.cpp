// The per-file search: the And/Or chain, the drop rule for colliding hits, and the three
// modes with their bounds.
#include <gtest/gtest.h>

#include "search_test_support.h"

namespace {

using namespace search_test;

// Short names for the links between terms, so each case table reads like the chain it tests; a
// link is stored in the earlier term's next_logic, as the switch of terms[0].next_logic in
// NoSingleLineFailsTheFile shows.
constexpr logic_choice And = logic_choice::and_next, Or = logic_choice::or_next;

// One expected outcome: the bytes searched, the options, the result (1 for a match, -1 otherwise)
// and the kept hit ranges of the first three terms; a, b and c default to empty, so a case lists
// only the terms that keep hits.
struct chain_case {
    const char* what;
    std::string content;
    options opts;
    int32_t result;
    ranges a = {}, b = {}, c = {};
};

// The expected reason is worked out from the result, so no case states it: result 1 must come with
// reason_none, and any other result with reason_no_match.
void expect_outcome(const chain_case& c) {
    const search_outcome outcome = search_bytes(c.content, c.opts);
    EXPECT_EQ(outcome.result, c.result) << c.what;
    EXPECT_EQ(outcome.found[0], c.a) << c.what;
    EXPECT_EQ(outcome.found[1], c.b) << c.what;
    EXPECT_EQ(outcome.found[2], c.c) << c.what;
    EXPECT_EQ(outcome.reason, c.result == 1 ? reason_none : reason_no_match) << c.what;
}

// Hits of a term are still reported when its And group fails but the chain holds: in "(A And B) Or
// C" over "A C", A keeps {0,1} and C keeps {2,3}. A link of none ends the chain, so no term after
// it is searched. An empty term finds nothing but does not fail an Or.
TEST(TermChain, AndBindsTighterThanOrOverTermsFound) {
    const chain_case cases[] = {
        {"A And B, B absent", "xx A yy", terms("A", And, "B"), -1},
        {"A Or B, B absent", "A xx A", terms("A", Or, "B"), 1, {{0, 1}, {5, 6}}},
        {"A Or B, only B", "xx B", terms("A", Or, "B"), 1, {}, {{3, 4}}},
        {"A And B And C, A absent", "B C", terms("A", And, "B", And, "C"), -1},
        {"A And B And C, all present", "C B A", terms("A", And, "B", And, "C"), 1, {{4, 5}}, {{2, 3}}, {{0, 1}}},
        {"(A And B) Or C, B absent", "A C", terms("A", And, "B", Or, "C"), 1, {{0, 1}}, {}, {{2, 3}}},
        {"(A And B) Or C, only A", "A", terms("A", And, "B", Or, "C"), -1},
        {"(A And B) Or C, only C", "C", terms("A", And, "B", Or, "C"), 1, {}, {}, {{0, 1}}},
        {"A Or (B And C), only A", "A", terms("A", Or, "B", And, "C"), 1, {{0, 1}}},
        {"A Or (B And C), only B", "B", terms("A", Or, "B", And, "C"), -1},
        {"A Or (B And C), B and C", "BC", terms("A", Or, "B", And, "C"), 1, {}, {{0, 1}}, {{1, 2}}},
        {"A Or B Or C, none", "xyz", terms("A", Or, "B", Or, "C"), -1},
        {"C ignored without B's link", "C", terms("A", Or, "B", logic_choice::none, "C"), -1},
        {"empty term finds nothing", "abc", terms("", Or, "b"), 1, {}, {{1, 2}}},
        {"empty term alone", "abc", terms(""), -1},
    };
    for (const auto& c : cases) expect_outcome(c);
}

// Ranges are half-open, so "ab" {0,2} and "cd" {2,4} only touch and both stay, while "abc" {0,3}
// holds byte 2, the first byte of "cd", which is then dropped. An enclosing hit stays because both
// its ends lie outside the earlier hit. A dropped hit still counts toward an And.
TEST(TermChain, DropsOnlyHitsWhoseFirstOrLastByteIsInsideAnEarlierHit) {
    const chain_case cases[] = {
        {"touching after", "abcd", terms("ab", Or, "cd"), 1, {{0, 2}}, {{2, 4}}},
        {"touching before", "abcd", terms("cd", Or, "ab"), 1, {{2, 4}}, {{0, 2}}},
        {"start inside", "abcd", terms("abc", Or, "cd"), 1, {{0, 3}}, {}},
        {"end inside", "abcd", terms("bcd", Or, "ab"), 1, {{1, 4}}, {}},
        {"same range", "ab", terms("ab", Or, "ab"), 1, {{0, 2}}, {}},
        {"enclosing kept", "abc", terms("b", Or, "abc"), 1, {{1, 2}}, {{0, 3}}},
        {"dropped hit still counts as found", "abcd", terms("abc", And, "cd"), 1, {{0, 3}}, {}},
        {"against B's kept hits too", "abcd", terms("a", Or, "bc", Or, "cd"), 1, {{0, 1}}, {{1, 3}}, {}},
    };
    for (const auto& c : cases) expect_outcome(c);
}

// The term texts here name built-in patterns instead of literal bytes; with b left empty and the
// link left at none, the chain has one term.
options particular(const std::string& a, logic_choice link = logic_choice::none,
                   const std::string& b = "") {
    options opts = terms(a, link, b);
    opts.text_type = text_type_choice::particular;
    return opts;
}

TEST(TermChain, ParticularTermsMayOverlapAndUnknownNamesFindNothing) {
    const chain_case cases[] = {
        {"numbers", "ab12cd345", particular("Numerical"), 1, {{2, 4}, {6, 9}}},
        {"overlap kept", "1.2.3.4", particular("Numerical", Or, "Ip Address"), 1,
         {{0, 1}, {2, 3}, {4, 5}, {6, 7}}, {{0, 7}}},
        {"web", "see https://a.b/c.", particular("WWW Address"), 1, {{4, 18}}},
        {"unknown name", "123", particular("Phone"), -1},
        {"unknown Or known", "x 5", particular("numerical", Or, "Numerical"), 1, {}, {{2, 3}}},
    };
    for (const auto& c : cases) expect_outcome(c);
}

options block(const std::string& term, file_offset start, file_offset finish) {
    options opts = terms(term);
    opts.position = position_choice::block;
    opts.block_start = start;
    opts.block_finish = finish;
    return opts;
}

// In "0123456789ab" the range is half-open: block 1..10 leaves out byte 0, and block 0..9 fails
// "89" because byte 9 is outside. Finish 0 or -1 means the end of the file, finish 400 is cut back
// to 12, a negative start is treated as 0, and a finish at or below the start finds nothing.
TEST(SearchBlock, SearchesOnlyTheChosenBytes) {
    const std::string file = "0123456789ab";
    const chain_case cases[] = {
        {"finish 0 is end of file: before start", file, block("2", 5, 0), -1},
        {"finish 0 is end of file: after start", file, block("a", 5, 0), 1, {{10, 11}}},
        {"start left out", file, block("0", 1, 10), -1},
        {"inside", file, block("3", 1, 10), 1, {{3, 4}}},
        {"straddling the end", file, block("89", 0, 9), -1},
        {"finish beyond the file", file, block("ab", 4, 400), 1, {{10, 12}}},
        {"start beyond the file", file, block("b", 40, 0), -1},
        {"finish not above start", file, block("5", 6, 6), -1},
        {"finish below start", file, block("5", 8, 3), -1},
        {"negative start is the first byte", file, block("0", -5, 3), 1, {{0, 1}}},
        {"unset finish is end of file", file, block("b", 2, -1), 1, {{11, 12}}},
    };
    for (const auto& c : cases) expect_outcome(c);
}

options lines(const std::string& term, file_offset begin, file_offset end, line_format_choice line_format = line_format_choice::unix_lf) {
    options opts = terms(term);
    opts.position = position_choice::line;
    opts.begin_position = begin;
    opts.end_position = end;
    opts.line_format = line_format;
    return opts;
}

options skipping(options opts, skip_choice skip_if, file_offset skip_bytes) {
    opts.skip_if = skip_if;
    opts.skip_bytes = skip_bytes;
    return opts;
}

// Each line is searched only between begin and end within it, and end 0 means the line's end. For
// example, 2..0 over "abcd\nxxcd\nab" searches "cd", "cd" and "" and yields {2,4} and {7,9}. The
// skip limit works on the whole file: more 3 drops "ab\n", while less 4 keeps "ab\na" and so cuts
// the second "ab". A skip value it does not know yields no match at all.
TEST(SearchLines, SearchesAWindowOfEveryLine) {
    constexpr auto mac = line_format_choice::mac, windows = line_format_choice::windows,
                   detect = line_format_choice::automatic;
    const chain_case cases[] = {
        {"whole lines", "xx\nab\n", lines("ab", 0, 0), 1, {{3, 5}}},
        {"second byte: pair not found", "xx\nab\n", lines("ab", 1, 3), -1},
        {"second byte", "xx\nab\n", lines("b", 1, 3), 1, {{4, 5}}},
        {"end of line from the third byte", "abcd\nxxcd\nab", lines("cd", 2, 0), 1, {{2, 4}, {7, 9}}},
        {"end of line leaves the first bytes out", "abcd\nxab", lines("ab", 2, 0), -1},
        {"empty line is a line", "a\n\nb", lines("b", 0, 1), 1, {{3, 4}}},
        {"empty Windows line", "a\r\n\r\nb", lines("b", 0, 1, windows), 1, {{5, 6}}},
        {"empty Mac line", "a\r\rb", lines("b", 0, 1, mac), 1, {{3, 4}}},
        {"lone CR inside a Windows line", "a\rb\r\nb", lines("b", 0, 1, windows), 1, {{5, 6}}},
        {"no match across a line end", "ab\ncd", lines("b\nc", 0, 0), -1},
        {"detects Windows", "ab\r\ncd\r\n", lines("cd", 0, 2, detect), 1, {{4, 6}}},
        {"detects Unix", "x\r\ny\ncd", lines("cd", 0, 2, detect), -1},
        {"detects nothing: one line", "abcdcd", lines("cd", 0, 4, detect), 1, {{2, 4}}},
        {"window beyond every line", "abc\nabc", lines("c", 10, 20), -1},
        {"negative begin is the line start", "abc\nabc", lines("a", -3, 1), 1, {{0, 1}, {4, 5}}},
        {"More leaves out the first bytes", "ab\nab\n", skipping(lines("ab", 0, 0), skip_choice::more, 3), 1, {{3, 5}}},
        {"Less keeps only the first bytes", "ab\nab\n", skipping(lines("ab", 0, 0), skip_choice::less, 3), 1, {{0, 2}}},
        {"More beyond the file", "ab\nab\n", skipping(lines("ab", 0, 0), skip_choice::more, 99), -1},
        {"Less cuts a term", "ab\nab\n", skipping(lines("ab", 0, 0), skip_choice::less, 4), 1, {{0, 2}}},
        {"negative Nothing count", "ab\nab\n", skipping(lines("ab", 0, 0), skip_choice::nothing, -7), 1, {{0, 2}, {3, 5}}},
        {"unknown limit splits nothing", "ab\nab\n", skipping(lines("ab", 0, 0), choice_from_number<skip_choice>(9), 0), -1},
    };
    for (const auto& c : cases) expect_outcome(c);
}

TEST(SearchLines, NoSingleLineFailsTheFile) {
    options opts = terms("ab", And, "cd");
    opts.position = position_choice::line;
    opts.begin_position = 0;
    opts.end_position = 0;
    opts.line_format = line_format_choice::unix_lf;
    expect_outcome({"A And B on different lines", "x ab\ncd\nzz\n", opts, 1, {{2, 4}}, {{5, 7}}});
    // The same options are reused with the first term's link switched to Or.
    opts.terms[0].next_logic = Or;
    expect_outcome({"A Or B, only B", "zz\ncd\n", opts, 1, {}, {{3, 5}}});
}

// Each case gives the bytes, the line code they are split by, the code detect_line_code must
// report, and the lines expected. A final ending adds no empty line: "a\n" gives {"a"}. Under code
// 0, "a\r" stays one line, because a lone CR is not its ending, yet detection reports 2, the code
// under which "a\rb" splits at the CR. Empty input and "ab" report 4.
TEST(MakeLines, SplitsAtEveryLineEnding) {
    struct split_case {
        std::string bytes;
        uint8_t code;
        uint8_t detected;
        std::vector<std::string> lines;
    };
    const split_case cases[] = {
        {"a\n\nb", 1, 1, {"a", "", "b"}},
        {"a\n", 1, 1, {"a"}},
        {"\n", 1, 1, {""}},
        {"", 1, 4, {}},
        {"a\r\n\r\nb", 0, 0, {"a", "", "b"}},
        {"a\r", 0, 2, {"a\r"}},
        {"a\rb", 2, 2, {"a", "b"}},
        {"ab", 3, 4, {"ab"}},
        {"a\r\nb\rc", 3, 0, {"a", "b\rc"}},
    };
    for (const auto& c : cases) {
        make_lines splitter;
        splitter.split(c.bytes.data(), static_cast<file_offset>(c.bytes.size()), c.code);
        std::vector<std::string> got;
        // Each line is read back from its chars pointer and len, so the bytes of c must still be
        // alive here.
        for (const auto& line : splitter.lines) got.emplace_back(line.chars, line.len);
        EXPECT_EQ(got, c.lines) << c.bytes;
        EXPECT_EQ(make_lines::detect_line_code(c.bytes.data(), static_cast<file_offset>(c.bytes.size())), c.detected)
            << c.bytes;
    }
}

// Two searches of one path leave a single result_map entry, that of the later search: begins[0]
// holds 4, the place of "two". The file's bytes and name are kept with the entry. _clear_export
// empties that shared map before the next test.
TEST(SearchFile, StoresOneEntryPerPathAndReplacesIt) {
    temp_folder folder;
    const std::string path = folder.write("input", "one two");
    do_file table;
    table.set_do_file({row_for(path, terms("one"))});
    table.file_open(0);
    table.get_filelength(0);
    analyze record;
    // The record takes the row only after the file is opened and measured, so the second search
    // below reuses that length.
    record.row = table.files[0];
    ASSERT_EQ(search_file(record), 1);
    table.f_close(0);

    record.row.opts = terms("two");
    table.file_open(0);
    // The record holds a copy of the row made before the first close, so the reopened handle has
    // to be copied in by hand.
    record.row.fp = table.files[0].fp;
    ASSERT_EQ(search_file(record), 1);
    table.f_close(0);

    ASSERT_EQ(result_map.size(), 1u);
    const _pack& pack = result_map.at(path);
    EXPECT_EQ(pack.begins[0], std::vector<file_offset>{4});
    EXPECT_EQ(pack.opts.terms[0].text, "two");
    ASSERT_TRUE(pack.buffer);
    EXPECT_EQ(std::string(pack.buffer->data, pack.buffer->length), "one two");
    EXPECT_STREQ(pack.buffer->name, path.c_str());
    EXPECT_EQ(pack.buffer->fp, nullptr);  // the handle belongs to the row, closed after the search
    _clear_export();
}

// Without a handle, search_file returns -1 with reason_cannot_open and adds nothing to result_map,
// even though a length is set.
TEST(SearchFile, WithoutAnOpenHandleFailsAsUnreadable) {
    analyze record;
    record.row = row_for("/nonexistent", terms("x"));
    record.row.length = 10;
    EXPECT_EQ(search_file(record), -1);
    EXPECT_EQ(record.row.reason, reason_cannot_open);
    EXPECT_EQ(result_map.count("/nonexistent"), 0u);
}

}  // namespace
