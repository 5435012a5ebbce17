// --diff: a patch of what -i would do, and nothing written.
#include <cstdlib>
#include <string>

#include "cli_harness.h"

namespace {

// Files whose changes test the hunks: close and far apart changes, a last line without a
// line end, repeated lines, line ends that a replacement removes or adds, CR LF lines.
void write_tree(const std::function<void(const std::string&, const std::string&)>& write) {
    std::string long_text;
    for (int k = 0; k < 40; ++k) long_text += (k % 7 == 0 ? "foo line " : "plain line ") + std::to_string(k) + "\n";
    write("tree/long.txt", long_text + "foo");
    write("tree/sub/repeats.txt", "x\nfoo\nx\nx\nfoo\nx\n");
    write("tree/sub/joins.txt", "a foo\nb\nfoo\nc\n");
    write("tree/crlf.txt", "one\r\nfoo\r\ntwo\r\n");
    write("tree/untouched.txt", "nothing here\n");
}

TEST_F(CliTest, DiffWritesNothingAndPatchGivesTheInPlaceResult) {
    write_tree([&](const std::string& path, const std::string& content) { write_file(path, content); });
    write_tree([&](const std::string& path, const std::string& content) { write_file("copy/" + path.substr(5), content); });
    const std::vector<std::string> job = {"-f", "foo", "--or", "\nb\n", "-r", "B\n\nA", "tree"};

    std::vector<std::string> diff_args = job;
    diff_args.insert(diff_args.begin(), "--diff");
    const run_result diffed = run(diff_args);
    ASSERT_EQ(diffed.status, 0) << diffed.err;
    EXPECT_EQ(read_file("tree/sub/repeats.txt"), "x\nfoo\nx\nx\nfoo\nx\n");
    EXPECT_EQ(diffed.out.find("untouched"), std::string::npos);
    EXPECT_NE(diffed.out.find("--- a/tree/sub/joins.txt\n+++ b/tree/sub/joins.txt\n@@ -1,"), std::string::npos);
    write_file("p.patch", diffed.out);

    // The paths start at the current folder (a/tree/...): the copy is one level in.
    const std::string apply = "cd '" + at("copy") + "' && patch -s -p2 < ../p.patch";
    ASSERT_EQ(std::system(apply.c_str()), 0);
    std::vector<std::string> in_place = job;
    in_place.push_back("-i");
    ASSERT_EQ(run(in_place).status, 0);
    ASSERT_EQ(files_below("tree"), files_below("copy"));
    for (const std::string& file : files_below("tree"))
        EXPECT_EQ(read_file("tree/" + file), read_file("copy/" + file)) << file;
}

TEST_F(CliTest, DiffOfABinaryOutputSaysItDiffersAndJsonCarriesTheDiff) {
    write_file("d/f.txt", "abcd\n");
    const run_result binary = run({"--diff", "-f", "bc", "--fill", "d"});
    EXPECT_EQ(binary.out, "Binary files a/d/f.txt and b/d/f.txt differ\n");
    const run_result json = run({"--diff", "--json", "-f", "bc", "-r", "X", "d/f.txt"});
    EXPECT_NE(json.out.find("\"diff\":\"--- a/d/f.txt\\n+++ b/d/f.txt\\n@@ -1,1 +1,1 @@\\n-abcd\\n+aXd\\n\""),
              std::string::npos)
        << json.out;
    EXPECT_EQ(read_file("d/f.txt"), "abcd\n");
}

// Names that a header would break or a terminal would obey are quoted as git quotes them;
// the patch then applies, with git apply and with patch, to give what -i writes.
TEST_F(CliTest, DiffQuotesAwkwardNamesSoThePatchStillApplies) {
    const struct {
        std::string name;
        std::string header;  // how the header names the a side (a name with a space ends in a tab)
    } cases[] = {
        {"new\nline.txt", "\"a/tree/new\\nline.txt\""},
        {"tab\there.txt", "\"a/tree/tab\\there.txt\""},
        {"trailing space ", "\"a/tree/trailing space \"\t"},
        {"escape\x1b[31mred", "\"a/tree/escape\\033[31mred\""},
        {"say \"hi\" \\ back", "\"a/tree/say \\\"hi\\\" \\\\ back\"\t"},
        {"latin\xe9.txt", "\"a/tree/latin\\351.txt\""},
        {"caf\xc3\xa9.txt", "a/tree/caf\xc3\xa9.txt"},
        {"plain name.txt", "a/tree/plain name.txt\t"},
    };
    for (const auto& c : cases) {
        write_file("tree/" + c.name, "one\nfoo\ntwo\n");
        write_file("git/" + c.name, "one\nfoo\ntwo\n");
        write_file("patch/" + c.name, "one\nfoo\ntwo\n");
    }
    const run_result diffed = run({"--diff", "-f", "foo", "-r", "bar", "tree"});
    ASSERT_EQ(diffed.status, 0) << diffed.err;
    EXPECT_EQ(diffed.out.find('\x1b'), std::string::npos) << "a raw escape reaches the terminal";
    for (const auto& c : cases)
        EXPECT_NE(diffed.out.find("--- " + c.header + "\n"), std::string::npos) << c.header << "\n" << diffed.out;
    write_file("p.patch", diffed.out);

    ASSERT_EQ(run({"-i", "-f", "foo", "-r", "bar", "tree"}).status, 0);
    ASSERT_EQ(std::system(("cd '" + at("git") + "' && git apply -p2 ../p.patch").c_str()), 0);
    ASSERT_EQ(std::system(("cd '" + at("patch") + "' && patch -s -p2 < ../p.patch").c_str()), 0);
    for (const auto& c : cases) {
        EXPECT_EQ(read_file("git/" + c.name), read_file("tree/" + c.name)) << c.name;
        EXPECT_EQ(read_file("patch/" + c.name), read_file("tree/" + c.name)) << c.name;
    }
    EXPECT_EQ(files_below("git"), files_below("tree"));
    EXPECT_EQ(files_below("patch"), files_below("tree"));

    const run_result binary = run({"--diff", "-f", "bar", "--fill", "tree/tab\there.txt"});
    EXPECT_EQ(binary.out, "Binary files \"a/tree/tab\\there.txt\" and \"b/tree/tab\\there.txt\" differ\n");
}

}  // namespace

// On a terminal (or with --color always) the diff is coloured line by line; piped it stays
// a patch.
TEST_F(CliTest, DiffIsColouredOnATerminal) {
    write_file("d/f.txt", "keep\nold\n");
    const std::string coloured = "\033[1m--- a/d/f.txt\033[0m\n\033[1m+++ b/d/f.txt\033[0m\n"
                                 "\033[36m@@ -1,2 +1,2 @@\033[0m\n keep\n\033[31m-old\033[0m\n\033[32m+new\033[0m\n";
    EXPECT_EQ(run({"--diff", "--color", "always", "-f", "old", "-r", "new", "d/f.txt"}).out, coloured);
    run_setup terminal;
    terminal.output_terminal = true;
    EXPECT_EQ(run({"--diff", "-f", "old", "-r", "new", "d/f.txt"}, terminal).out, coloured);
    EXPECT_EQ(run({"--diff", "-f", "old", "-r", "new", "d/f.txt"}).out.find('\033'), std::string::npos);
}
