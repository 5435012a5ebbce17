// Search mode: terms and no operation print the matching lines, piped as PATH:LINE:TEXT,
// on a terminal under a heading per file with the places highlighted.
#include <string>
#include <vector>

#include "cli_harness.h"

namespace {

class SearchModeTest : public CliTest {
protected:
    void SetUp() override {
        CliTest::SetUp();
        write_file("src/a.c", "one\ntwo needle\nthree\nfour\nfive\nsix needle\nseven");
        write_file("src/b.txt", "needle needle\n");
        write_file("src/sub/c.h", "no match here\n");
    }
};

struct printed_case {
    const char* named;
    std::vector<std::string> args;
    std::string expected;
};

TEST_F(SearchModeTest, PipedLinesContextAndCounts) {
    // With one file operand, lines have no path prefix. Match lines use ':' and context lines '-'.
    // "--" separates groups of lines that do not touch: with -C 1 the groups are 1-3 and 5-7,
    // while with -C 2 the groups 1-4 and 4-7 meet and print as one. -c counts matching lines, so
    // b.txt gives 1. Columns count from 1, so "two needle" gives 5.
    const std::vector<printed_case> cases = {
        {"lines", {"-f", "needle", "src/"},
         "src/a.c:2:two needle\nsrc/a.c:6:six needle\nsrc/b.txt:1:needle needle\n"},
        {"context around, groups apart", {"-C", "1", "-f", "needle", "src/"},
         "src/a.c-1-one\nsrc/a.c:2:two needle\nsrc/a.c-3-three\n--\nsrc/a.c-5-five\nsrc/a.c:6:six needle\n"
         "src/a.c-7-seven\n--\nsrc/b.txt:1:needle needle\n"},
        {"context that joins two groups", {"-C", "2", "-f", "needle", "src/a.c"},
         "1-one\n2:two needle\n3-three\n4-four\n5-five\n6:six needle\n7-seven\n"},
        {"after only", {"-A", "1", "-f", "needle", "src/a.c"}, "2:two needle\n3-three\n--\n6:six needle\n7-seven\n"},
        {"before only", {"-B", "1", "-f", "needle", "src/a.c"}, "1-one\n2:two needle\n--\n5-five\n6:six needle\n"},
        {"count per file", {"-c", "-f", "needle", "src/"}, "src/a.c:2\nsrc/b.txt:1\n"},
        {"count of one file", {"--count", "-f", "needle", "src/a.c"}, "2\n"},
        {"column", {"--column", "-f", "needle", "src/"},
         "src/a.c:2:5:two needle\nsrc/a.c:6:5:six needle\nsrc/b.txt:1:1:needle needle\n"},
        {"max count", {"--max-count", "1", "-f", "needle", "src/"}, "src/a.c:2:two needle\nsrc/b.txt:1:needle needle\n"},
        {"cut long lines", {"--max-columns", "6", "-f", "six", "src/a.c"}, "6:six ne[...]\n"},
        {"cut around the place", {"--max-columns", "4", "-f", "needle", "src/a.c"},
         "2:[...]need[...]\n6:[...]need[...]\n"},
        {"a place across lines", {"-e", "two needle\\nthree", "src/a.c"}, "2:two needle\n3:three\n"},
        {"pattern", {"-e", "s[a-z]x", "src/"}, "src/a.c:6:six needle\n"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.named);
        const run_result result = run(c.args);
        EXPECT_EQ(result.status, 0) << result.err;
        EXPECT_EQ(result.out, c.expected);
        EXPECT_EQ(result.err, "");
    }
    // A search must create nothing under the fixture's home.
    EXPECT_TRUE(files_below(home).empty()) << "a search writes nothing";
}

TEST_F(SearchModeTest, StandardInputBinaryFilesAndNoMatch) {
    // Standard input has no path, so its lines show only the line number.
    const run_result piped = run({"-f", "b"}, {.input = std::string("a\nb\nc\n")});
    EXPECT_EQ(piped.status, 0) << piped.err;
    EXPECT_EQ(piped.out, "2:b\n");

    // The length is given explicitly, so the two NUL bytes become part of the file's contents.
    write_file("bin/data", std::string("x needle\0y needle\0", 18));
    const run_result binary = run({"--binary", "-f", "needle", "bin/"});
    EXPECT_EQ(binary.status, 0) << binary.err;
    EXPECT_EQ(binary.out, "bin/data: binary file matches (2 places)\n");

    const run_result none = run({"-f", "absent", "src/"});
    // No match ends with status 1 and prints nothing.
    EXPECT_EQ(none.status, 1);
    EXPECT_EQ(none.out, "");
}

TEST_F(SearchModeTest, TerminalHeadingsHighlightsAndCutLines) {
    write_file("long/l.txt", std::string(300, 'a') + "needle" + std::string(300, 'b') + "\n");
    run_setup terminal;
    terminal.output_terminal = true;
    const run_result result = run({"--color", "always", "-f", "needle", "src/"}, terminal);
    EXPECT_EQ(result.status, 0) << result.err;
    // The path, each line number and each place are wrapped in their own SGR sequences. A blank
    // line separates the files.
    const std::string expected = "\033[35msrc/a.c\033[0m\n\033[32m2\033[0m:two \033[1;31mneedle\033[0m\n"
                                 "\033[32m6\033[0m:six \033[1;31mneedle\033[0m\n\n"
                                 "\033[35msrc/b.txt\033[0m\n\033[32m1\033[0m:\033[1;31mneedle\033[0m "
                                 "\033[1;31mneedle\033[0m\n";
    EXPECT_EQ(result.out, expected);

    // A 606-byte line is shown as 200 bytes around its place on a terminal, whole when piped.
    const run_result cut = run({"--color", "never", "-f", "needle", "long/"}, terminal);
    // 97 + 6 + 97 = 200 bytes of the 606, with a [...] marker on each side that was cut.
    EXPECT_EQ(cut.out, "long/l.txt\n1:[...]" + std::string(97, 'a') + "needle" + std::string(97, 'b') + "[...]\n");
    const run_result whole = run({"-f", "needle", "long/"});
    EXPECT_EQ(whole.out, "long/l.txt:1:" + std::string(300, 'a') + "needle" + std::string(300, 'b') + "\n");
}

TEST_F(SearchModeTest, StatsAndJsonLines) {
    const run_result stats = run({"--stats", "-f", "needle", "src/"});
    EXPECT_EQ(stats.status, 0) << stats.err;
    // 2 places in a.c and 2 in b.txt make 4 places, on 3 lines, in 2 of the 3 files.
    EXPECT_NE(stats.out.find("4 places in 3 matching lines\n2 files matched of 3 searched\n"), std::string::npos)
        << stats.out;
    EXPECT_NE(stats.out.find(" bytes searched in "), std::string::npos) << stats.out;

    // The report of -n keeps its byte offsets; JSON gives each place's line beside them.
    const run_result offsets = run({"-n", "-f", "needle", "src/a.c"});
    // "one\n" and "two " make 8 bytes, so needle spans bytes 8 to 14. The lines before six add up
    // to 4+11+6+5+5 = 31 bytes, and "six " adds 4, giving 35 to 41.
    EXPECT_EQ(offsets.out, "OK\tsrc/a.c\n\tA\t8\t14\n\tA\t35\t41\n");
    const run_result json = run({"--json", "-f", "needle", "src/a.c"});
    EXPECT_NE(json.out.find("\"ranges\":[{\"term\":\"A\",\"begin\":8,\"end\":14,\"line\":2},"
                            "{\"term\":\"A\",\"begin\":35,\"end\":41,\"line\":6}]"),
              std::string::npos)
        << json.out;
}

TEST_F(SearchModeTest, DisplayOptionsNeedSearchMode) {
    // Each case is refused with status 2 and its own message: a display option outside a search, a
    // count that is not a number, or --diff and -i with no operation.
    const std::vector<std::pair<std::vector<std::string>, std::string>> cases = {
        {{"-C", "1", "-n", "-f", "x", "src/"}, "-C: only for searching"},
        {{"--count", "-f", "x", "-r", "y", "src/"}, "--count: only for searching"},
        {{"-A", "x", "-f", "x", "src/"}, "-A: expected a count"},
        {{"--diff", "-f", "x", "src/"}, "no operation"},
        {{"-i", "-f", "x", "src/"}, "no operation"},
    };
    for (const auto& [args, message] : cases) {
        SCOPED_TRACE(message);
        const run_result result = run(args);
        EXPECT_EQ(result.status, 2);
        EXPECT_NE(result.err.find(message), std::string::npos) << result.err;
    }
    // None of the refused runs changed the file.
    EXPECT_EQ(read_file("src/a.c"), "one\ntwo needle\nthree\nfour\nfive\nsix needle\nseven");
}

}  // namespace
