// What gravelkin does to files: every operation, every search mode, term chains, kinds of
// text and escapes, checked on the bytes written or on the ranges a dry run prints.
#include <string>
#include <vector>

#include "cli_harness.h"

namespace {

// One row of a table test: a name for SCOPED_TRACE, the arguments before the file, the whole
// content of f.txt, and either the bytes f.txt must hold afterwards or the exact standard output
// of a dry run.
struct job_case {
    const char* name;
    std::vector<std::string> args;  // without the file
    std::string content;            // of the file f.txt
    std::string expected;           // the file afterwards, or what a dry run prints
};

// Takes the arguments by value, so a case's own vector stays unchanged and f.txt is always the
// last argument.
std::vector<std::string> with_file(std::vector<std::string> args) {
    args.push_back("f.txt");
    return args;
}

}  // namespace

TEST_F(CliTest, EachOperationRewritesTheFileInPlace) {
    // The fill and binary rows give their strings an explicit length because they hold NUL bytes,
    // which a plain literal would cut short. Fill writes one zero byte for each byte of the hit,
    // so "abcd" stays four bytes long.
    const job_case cases[] = {
        {"replace", {"-f", "b", "-r", "XY"}, "abcabc", "aXYcaXYc"},
        {"replace adjacent hits", {"--find=ab", "--replace=Z"}, "abab", "ZZ"},
        {"replace by nothing", {"-f", "b", "-r", ""}, "abcb", "ac"},
        {"insert before", {"-f", "b", "--insert-before", "X"}, "abc", "aXbc"},
        {"insert after, at the end", {"-f", "c", "--insert-after", "X"}, "abc", "abcX"},
        {"delete", {"-f", "bc", "--delete"}, "abcd", "ad"},
        {"fill keeps the length", {"-f", "bc", "--fill"}, "abcd", std::string("a\0\0d", 4)},
        {"binary file", {"-f", "x", "-r", "y", "--file-format", "binary"}, std::string("\x01x\0x", 4),
         std::string("\x01y\0y", 4)},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        write_file("f.txt", c.content);
        std::vector<std::string> args = c.args;
        // -i writes over f.txt, and -v prints a Done row with the written path, which must be
        // f.txt's own path as at() gives it.
        args.push_back("-i");
        args.push_back("-v");
        const run_result result = run(with_file(args));
        EXPECT_EQ(result.status, 0) << result.err;
        EXPECT_EQ(result.out, "Done\tf.txt\t" + at("f.txt") + "\n");
        EXPECT_EQ(read_file("f.txt"), c.expected);
    }
}

TEST_F(CliTest, SearchModesSelectTheBytesSearched) {
    // Each dry-run row is a tab, the term's letter, the start offset and the offset one past the
    // hit, so "ab ab" gives 0 to 2 and 3 to 5. In "ab ab ab ab\n" the hits start at 0, 3, 6 and 9.
    // Block 1:10 keeps only 3 and 6, because the hit at 0 starts before 1 and the hit at 9 ends at
    // 11. An empty or zero finish reaches the end of the file.
    const job_case cases[] = {
        {"entire", {"-f", "ab"}, "ab ab", "OK\tf.txt\n\tA\t0\t2\n\tA\t3\t5\n"},
        {"entire given", {"--entire", "-f", "ab"}, "ab ab", "OK\tf.txt\n\tA\t0\t2\n\tA\t3\t5\n"},
        {"block", {"-f", "ab", "--block", "1:10"}, "ab ab ab ab\n", "OK\tf.txt\n\tA\t3\t5\n\tA\t6\t8\n"},
        {"block to the end", {"-f", "ab", "--block", "5:"}, "ab ab ab ab\n",
         "OK\tf.txt\n\tA\t6\t8\n\tA\t9\t11\n"},
        {"block to 0", {"-f", "ab", "--block", "5:0"}, "ab ab ab ab\n", "OK\tf.txt\n\tA\t6\t8\n\tA\t9\t11\n"},
        {"block finish above 32 bits", {"-f", "ab", "--block", "5:4294967296"}, "ab ab ab ab\n",
         "OK\tf.txt\n\tA\t6\t8\n\tA\t9\t11\n"},
        {"block start above 32 bits", {"-f", "ab", "--block", "4294967296:"}, "ab ab ab ab\n",
         "FAIL\tf.txt\tno match\n"},
        {"line window", {"-f", "ab", "--lines", "1:3"}, "xab\nyab\n", "OK\tf.txt\n\tA\t1\t3\n\tA\t5\t7\n"},
        {"line window too narrow", {"-f", "ab", "--lines", "2:3"}, "xab\nyab\n", "FAIL\tf.txt\tno match\n"},
        {"line window to the end", {"-f", "b", "--lines", "2:"}, "xab\nyab\n", "OK\tf.txt\n\tA\t2\t3\n\tA\t6\t7\n"},
        {"skip more", {"-f", "ab", "--lines", "0:0", "--skip-more", "3"}, "ab\nab\n", "OK\tf.txt\n\tA\t3\t5\n"},
        {"skip less", {"-f", "ab", "--lines", ":", "--skip-less", "3"}, "ab\nab\n", "OK\tf.txt\n\tA\t0\t2\n"},
        {"windows lines", {"-f", "ab", "--lines", "1:3", "--line-format", "windows"}, "xab\r\nyab\r\n",
         "OK\tf.txt\n\tA\t1\t3\n\tA\t6\t8\n"},
        {"mac lines on a unix file: one line", {"-f", "ab", "--lines", "1:3", "--line-format", "mac"},
         "xab\nyab\n", "OK\tf.txt\n\tA\t1\t3\n"},
        {"detected lines", {"-f", "ab", "--lines", "1:3", "--line-format", "auto"}, "xab\nyab\n",
         "OK\tf.txt\n\tA\t1\t3\n\tA\t5\t7\n"},
    };
    // Line windows count columns within each line. In "xab\nyab\n" the second line starts at 4, so
    // 1:3 finds 1 to 3 and 5 to 7. With windows endings it starts at 5, which gives 6 to 8. Mac
    // endings see this file as one line, so only the first hit falls in the window.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        write_file("f.txt", c.content);
        std::vector<std::string> args = c.args;
        args.push_back("-nv");  // -v: the no-match rows are printed too
        const run_result result = run(with_file(args));
        EXPECT_EQ(result.out, c.expected);
        // The status follows from the expected text alone: OK means 0, and FAIL for no match means
        // 1.
        EXPECT_EQ(result.status, c.expected.starts_with("OK") ? 0 : 1) << result.err;
    }
}

TEST_F(CliTest, AndOrChainsDecideWhetherAFileMatches) {
    // Terms are lettered A, B, C in the order given, and rows print in file order, so in "qux foo
    // bar" the third term, qux, comes first as C. An --and term that finds nothing fails the file,
    // while an --or term may be absent. A later term's hit inside an earlier one's, such as b
    // within abc, is not printed.
    const job_case cases[] = {
        {"and, both present", {"-f", "foo", "--and", "bar"}, "foo bar", "OK\tf.txt\n\tA\t0\t3\n\tB\t4\t7\n"},
        {"and, second absent", {"-f", "foo", "--and", "baz"}, "foo bar", "FAIL\tf.txt\tno match\n"},
        {"or, second absent", {"-f", "foo", "--or", "baz"}, "foo bar", "OK\tf.txt\n\tA\t0\t3\n"},
        {"or, first absent", {"-f", "baz", "--or", "bar"}, "foo bar", "OK\tf.txt\n\tB\t4\t7\n"},
        {"three terms", {"-f", "foo", "--and", "bar", "--and", "qux"}, "qux foo bar",
         "OK\tf.txt\n\tC\t0\t3\n\tA\t4\t7\n\tB\t8\t11\n"},
        {"or then and", {"-f", "foo", "--or", "zzz", "--and", "bar"}, "foo bar",
         "OK\tf.txt\n\tA\t0\t3\n\tC\t4\t7\n"},
        {"later hits inside earlier ones are dropped", {"-f", "abc", "--or", "b"}, "abc b",
         "OK\tf.txt\n\tA\t0\t3\n\tB\t4\t5\n"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        write_file("f.txt", c.content);
        std::vector<std::string> args = c.args;
        args.push_back("--dry-run");
        args.push_back("--verbose");
        const run_result result = run(with_file(args));
        EXPECT_EQ(result.out, c.expected);
    }
}

TEST_F(CliTest, KindsNameParticularText) {
    // "see " takes four bytes and the twenty-byte link follows, so www spans 4 to 24, while the
    // address spans 29 to 37.
    write_file("f.txt", "see http://example.org/x and 10.0.0.1 or ab12cd345");
    EXPECT_EQ(run({"-n", "-k", "-f", "www", "f.txt"}).out, "OK\tf.txt\n\tA\t4\t24\n");
    EXPECT_EQ(run({"-n", "-k", "-f", "ip", "f.txt"}).out, "OK\tf.txt\n\tA\t29\t37\n");
    EXPECT_EQ(run({"-n", "--kinds", "-f", "www", "--and", "ip", "f.txt"}).out,
              "OK\tf.txt\n\tA\t4\t24\n\tB\t29\t37\n");

    write_file("f.txt", "ab12cd345");
    // Each run of digits is one hit, 12 at 2 to 4 and 345 at 6 to 9, so -r writes one # for each
    // run.
    EXPECT_EQ(run({"-nk", "-f", "number", "f.txt"}).out, "OK\tf.txt\n\tA\t2\t4\n\tA\t6\t9\n");
    const run_result replaced = run({"-k", "-f", "number", "-r", "#", "-i", "f.txt"});
    EXPECT_EQ(replaced.status, 0) << replaced.err;
    EXPECT_EQ(read_file("f.txt"), "ab#cd#");

    write_file("f.txt", "no digits here");
    EXPECT_EQ(run({"-n", "-k", "-f", "number", "f.txt"}).status, 1);
}

TEST_F(CliTest, EscapesWriteControlBytesAndOnlyWithE) {
    write_file("f.txt", "xa\tbx");
    const run_result result = run({"-E", "-f", "a\\tb", "-r", "\\x41\\n\\\\\\0", "-i", "f.txt"});
    EXPECT_EQ(result.status, 0) << result.err;
    EXPECT_EQ(read_file("f.txt"), std::string("xA\n\\\0x", 6));

    write_file("f.txt", "a\\tb");
    // Without -E a backslash is an ordinary byte, so the four bytes a, backslash, t, b match the
    // file's text as written.
    EXPECT_EQ(run({"-f", "a\\tb", "-r", "X", "-i", "f.txt"}).status, 0);
    EXPECT_EQ(read_file("f.txt"), "X");
}
