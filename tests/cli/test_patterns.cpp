// gravelkin with pattern terms, --ignore-case and -w, and UTF-16 files.
#include <cstdlib>
#include <string>
#include <vector>

#include "cli_harness.h"

namespace {

struct dry_run_case {
    const char* name;
    std::vector<std::string> args;  // without -n and the file
    std::string content;            // of the file f.txt
    std::string printed;
};

// Quotes `text` for the shell.
std::string shell_quoted(const std::string& text) {
    std::string quoted = "'";
    for (char c : text) quoted += c == '\'' ? std::string("'\\''") : std::string(1, c);
    return quoted + "'";
}

}  // namespace

TEST_F(CliTest, PatternReplacementMatchesSedOverATree) {
    const std::vector<std::pair<std::string, std::string>> files = {
        {"a.h", "uint32_t x;\nsize_t n; foo_t* y;\n"},
        {"sub/b.c", "int8_t a_t_b_t = 0; /* uint_t_ */\r\n"},
        {"sub/deep/c.txt", "nothing to change _t\n"},
    };
    for (const auto& [path, content] : files) {
        write_file("gk/" + path, content);
        write_file("sed/" + path, content);
    }
    // The same pattern runs once through gravelkin over gk and once through sed -E over the
    // copies, where $1 and \1 both name the first group. Every file, including the CRLF one and
    // the one with nothing to change, must come out byte for byte alike.
    const run_result result = run({"-q", "-i", "-e", "(\\w+)_t\\b", "-r", "$1", "gk"});
    EXPECT_EQ(result.status, 0) << result.err;

    std::string command = "sed -E -i 's/(\\w+)_t\\b/\\1/g'";
    for (const auto& [path, content] : files) command += " " + shell_quoted(at("sed/" + path));
    // If sed fails, the comparison below would mean nothing, so the test stops here.
    ASSERT_EQ(std::system(command.c_str()), 0);

    for (const auto& [path, content] : files) {
        SCOPED_TRACE(path);
        EXPECT_EQ(read_file("gk/" + path), read_file("sed/" + path));
    }
}

TEST_F(CliTest, SwitchesPatternsAndUtf16InDryRuns) {
    // A little-endian byte order mark is followed by ab and AB in two-byte units. Offsets count
    // bytes, so the hits print as 2 to 6 and 6 to 10.
    const std::string utf16_le("\xFF\xFE" "a\0b\0A\0B\0", 10);
    const dry_run_case cases[] = {
        {"ignore case", {"--ignore-case", "-f", "ab"}, "AB ab aB", "OK\tf.txt\n\tA\t0\t2\n\tA\t3\t5\n\tA\t6\t8\n"},
        {"whole word", {"-w", "-f", "ab"}, "ab abc cab ab", "OK\tf.txt\n\tA\t0\t2\n\tA\t11\t13\n"},
        {"whole word, ignore case", {"-w", "--ignore-case", "-f", "AB"}, "xab aB", "OK\tf.txt\n\tA\t4\t6\n"},
        {"pattern or pattern", {"-e", "[0-9]+", "--or", "x+"}, "a12 xx", "OK\tf.txt\n\tA\t1\t3\n\tB\t4\t6\n"},
        {"pattern in a line window", {"-e", "^b", "--lines", "1:"}, "ab\nbb\n", "OK\tf.txt\n\tA\t1\t2\n\tA\t4\t5\n"},
        {"pattern, whole word", {"-w", "-e", "a.c"}, "abc xabc a-c", "OK\tf.txt\n\tA\t0\t3\n\tA\t9\t12\n"},
        {"utf-16 by its mark", {"--ignore-case", "-f", "ab"}, utf16_le, "OK\tf.txt\n\tA\t2\t6\n\tA\t6\t10\n"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        write_file("f.txt", c.content);
        std::vector<std::string> args = c.args;
        args.insert(args.end(), {"-n", "f.txt"});
        const run_result result = run(args);
        EXPECT_EQ(result.status, 0) << result.err;
        EXPECT_EQ(result.out, c.printed);
    }
}

TEST_F(CliTest, Utf16FileKeepsItsMarkAndGetsUtf16Text) {
    // A big-endian mark is followed by x=1 in two-byte units. The output keeps the mark and writes
    // the swapped 1=x in the same encoding.
    write_file("f.txt", std::string("\xFE\xFF\0x\0=\0" "1", 8));
    const run_result result = run({"-i", "-e", "(\\w)=(\\d)", "-r", "$2=$1", "f.txt"});
    EXPECT_EQ(result.status, 0) << result.err;
    EXPECT_EQ(read_file("f.txt"), std::string("\xFE\xFF\0" "1\0=\0x", 8));
}
