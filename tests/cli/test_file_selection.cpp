// Which files a search takes and how terms match: --files, --max-depth, -t/-T and the type
// table, -S/-s, -j.
#include <algorithm>
#include <string>
#include <vector>

#include "cli_harness.h"

namespace {

// Seven files, each holding "Needle here", sit one to three folders below t, so that depth limits
// and type filters each leave a different subset.
class FileSelectionTest : public CliTest {
protected:
    void SetUp() override {
        CliTest::SetUp();
        for (const char* path : {"t/top.c", "t/top.py", "t/one/mid.h", "t/one/mid.rs", "t/one/two/deep.c",
                                 "t/one/two/Makefile", "t/notes.txt"})
            write_file(path, "Needle here\n");
    }
};

// The lines of `out`, in order.
std::vector<std::string> lines_of(const std::string& out) {
    std::vector<std::string> lines;
    // Splits at each '\n' and drops it, so a final newline adds no empty line: "a\nb\n" gives
    // {"a", "b"} and "" gives nothing. When no '\n' is left, the rest of the text is taken and at
    // jumps to the end.
    for (size_t at = 0; at < out.size();) {
        const size_t end = out.find('\n', at);
        lines.push_back(out.substr(at, end - at));
        at = end == std::string::npos ? out.size() : end + 1;
    }
    return lines;
}

// Each row needs status 0 and exactly the listed lines, in the listed order. The lists are in byte
// order, as "t/one/two/Makefile" before "t/one/two/deep.c" shows. Depth counts from the named
// folder, so --max-depth 1 keeps t/top.c but not t/one/mid.h. A file named on the command line is
// still taken at depth 0.
TEST_F(FileSelectionTest, FilesDepthAndTypes) {
    using list = std::vector<std::string>;
    const struct {
        const char* named;
        std::vector<std::string> args;
        list expected;
    } cases[] = {
        {"every file", {"--files", "t"},
         {"t/notes.txt", "t/one/mid.h", "t/one/mid.rs", "t/one/two/Makefile", "t/one/two/deep.c", "t/top.c", "t/top.py"}},
        {"one level", {"--files", "--max-depth", "1", "t"}, {"t/notes.txt", "t/top.c", "t/top.py"}},
        {"two levels", {"--files", "--max-depth", "2", "t/"},
         {"t/notes.txt", "t/one/mid.h", "t/one/mid.rs", "t/top.c", "t/top.py"}},
        {"a named file at depth 0", {"--files", "--max-depth", "0", "t/one/mid.rs", "t"}, {"t/one/mid.rs"}},
        {"type c", {"--files", "-t", "c", "t"}, {"t/one/mid.h", "t/one/two/deep.c", "t/top.c"}},
        {"two types", {"--files", "-t", "py", "--type", "make", "t"}, {"t/one/two/Makefile", "t/top.py"}},
        {"type not c", {"--files", "-T", "c", "t"},
         {"t/notes.txt", "t/one/mid.rs", "t/one/two/Makefile", "t/top.py"}},
        {"a type added", {"--files", "--type-add", "notes:*.txt", "-t", "notes", "t"}, {"t/notes.txt"}},
        {"a glob to a built-in type", {"--files", "--type-add", "rust:Makefile", "-t", "rust", "t"},
         {"t/one/mid.rs", "t/one/two/Makefile"}},
        {"-g has the last word", {"--files", "-t", "c", "-g", "!one/**", "t"}, {"t/top.c"}},
        {"a search takes the same files", {"-l", "-f", "Needle", "-t", "c", "--max-depth", "2", "t"},
         {"t/one/mid.h", "t/top.c"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.named);
        const run_result result = run(c.args);
        EXPECT_EQ(result.status, 0) << result.err;
        EXPECT_EQ(lines_of(result.out), c.expected);
    }

    // A known type that no file in the tree has ends with status 1, like a search without a match.
    // An unknown type name is a usage error, status 2.
    const run_result none = run({"--files", "-t", "java", "t"});
    EXPECT_EQ(none.status, 1);
    const run_result unknown = run({"--files", "-t", "klingon", "t"});
    EXPECT_EQ(unknown.status, 2);
    EXPECT_NE(unknown.err.find("-t: unknown type 'klingon'"), std::string::npos) << unknown.err;
    const run_result bad = run({"--type-add", "nocolon", "--type-list"});
    EXPECT_EQ(bad.status, 2);
    EXPECT_NE(bad.err.find("--type-add: expected NAME:GLOB"), std::string::npos) << bad.err;

    // --type-list shows a type added on the same command line beside the built-in ones, one row
    // per type with its globs, and the rows come sorted.
    const run_result table = run({"--type-add", "zz:*.zz", "--type-list"});
    EXPECT_EQ(table.status, 0);
    const std::vector<std::string> rows = lines_of(table.out);
    for (const char* row : {"c: *.c, *.h", "py: *.py, *.pyi", "rust: *.rs", "zz: *.zz"})
        EXPECT_NE(std::find(rows.begin(), rows.end(), row), rows.end()) << row;
    EXPECT_TRUE(std::is_sorted(rows.begin(), rows.end()));
}

// Each row gets the file as its last argument. With -S the term's letters decide: a term all in
// lower case matches any case, and any upper case makes the match exact. Among -S, -s and
// --ignore-case the last one given wins.
TEST_F(FileSelectionTest, SmartCaseAndCaseSensitive) {
    write_file("c/mixed.txt", "needle\nNeedle\nNEEDLE\n");
    const struct {
        std::vector<std::string> args;
        std::string expected;
    } cases[] = {
        {{"-S", "-f", "needle"}, "1:needle\n2:Needle\n3:NEEDLE\n"},   // no upper case: any case
        {{"-S", "-f", "Needle"}, "2:Needle\n"},                        // upper case: exact
        {{"--smart-case", "-e", "\\Sx|ne+dle"}, "1:needle\n2:Needle\n3:NEEDLE\n"},  // \S is no letter
        {{"--ignore-case", "-s", "-f", "needle"}, "1:needle\n"},       // the last one counts
        {{"-s", "--ignore-case", "-f", "needle"}, "1:needle\n2:Needle\n3:NEEDLE\n"},
        {{"--case-sensitive", "-S", "-f", "NEEDLE"}, "3:NEEDLE\n"},
    };
    for (const auto& c : cases) {
        std::vector<std::string> args = c.args;
        args.push_back("c/mixed.txt");
        // args[size - 2] is the term, since the path was just appended.
        SCOPED_TRACE(args[0] + " " + args[args.size() - 2]);
        const run_result result = run(args);
        EXPECT_EQ(result.out, c.expected) << result.err;
    }
}

// The run without -j is the reference. Each thread count must give the same bytes on standard
// output, in the same order, and a count that is not a number is a usage error.
TEST_F(FileSelectionTest, ThreadCountGivesTheSameOutput) {
    const run_result all = run({"-f", "Needle", "t"});
    for (const char* threads : {"1", "3", "0"}) {
        SCOPED_TRACE(threads);
        const run_result result = run({"-j", threads, "-f", "Needle", "t"});
        EXPECT_EQ(result.status, 0) << result.err;
        EXPECT_EQ(result.out, all.out);
    }
    EXPECT_EQ(run({"--threads", "many", "-f", "x", "t"}).status, 2);
}

}  // namespace
