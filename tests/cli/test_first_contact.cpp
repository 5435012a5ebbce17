// What a user of rg, sd or sed meets first: nothing written unasked, hidden and ignored
// files left alone, line-oriented patterns, diffs that apply where the command ran, quiet
// listings and filters that pass their input through.
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "cli_harness.h"

namespace fs = std::filesystem;

TEST_F(CliTest, WithoutAPlaceToWriteAnOperationShowsItsDiffAndWritesNothing) {
    write_file("src/a.c", "old\nkeep\nold\n");
    write_file("src/b.c", "old\n");
    write_file("src/c.c", "nothing\n");
    const run_result result = run({"-f", "old", "-r", "new", "src"});
    EXPECT_EQ(result.status, 0) << result.err;
    EXPECT_NE(result.out.find("--- a/src/a.c\n+++ b/src/a.c\n"), std::string::npos) << result.out;
    EXPECT_NE(result.out.find("\n+new\n"), std::string::npos) << result.out;
    EXPECT_EQ(result.err, "2 files would change (3 places); -i writes them in place, -o DIR writes copies\n");
    EXPECT_EQ(read_file("src/a.c"), "old\nkeep\nold\n");
    EXPECT_FALSE(exists(home + "/Documents"));

    // No match anywhere: status 1 and nothing on standard output.
    const run_result none = run({"-f", "absent", "-r", "new", "src"});
    EXPECT_EQ(none.status, 1) << none.err;
    EXPECT_EQ(none.out, "");

    // On a terminal the diff is coloured.
    const run_result shown = run({"-f", "old", "-r", "new", "src/b.c"}, {.output_terminal = true});
    // \x1b[32m is the ANSI code for green, placed before the added line.
    EXPECT_NE(shown.out.find("\x1b[32m+new"), std::string::npos) << shown.out;

    // The documents folder's mirror tree stays one option away.
    const run_result documents = run({"-f", "old", "-r", "new", "--documents", "src/b.c"});
    // --documents writes the result below home/Documents/Gravelkin, under the file's full path.
    EXPECT_EQ(documents.status, 0) << documents.err;
    EXPECT_EQ(read_file(home + "/Documents/Gravelkin" + at("src/b.c")), "new\n");
}

// A file below the current folder must land at out plus its path from that folder, whether it is
// spelled plainly, with "./" or through at(). A file outside that folder keeps its whole path
// below out.
TEST_F(CliTest, OutFolderMirrorsThePathAsNamedBelowTheCurrentFolder) {
    write_file("src/deep/a.c", "old");
    write_file(root + "/outside/b.c", "old");
    struct case_row {
        std::vector<std::string> inputs;
        std::string written;  // below the -o folder
    } cases[] = {
        {{"src"}, "/src/deep/a.c"},
        {{"./src/deep/a.c"}, "/src/deep/a.c"},
        {{at("src/deep")}, "/src/deep/a.c"},
        {{root + "/outside"}, root + "/outside/b.c"},
    };
    for (const case_row& row : cases) {
        std::vector<std::string> args = {"-f", "old", "-r", "new", "-o", "out"};
        args.insert(args.end(), row.inputs.begin(), row.inputs.end());
        const run_result result = run(args);
        EXPECT_EQ(result.status, 0) << row.inputs[0] << result.err;
        EXPECT_EQ(read_file(at("out") + row.written), "new") << row.inputs[0];
        // out is removed after each row, so the next row's check cannot pass on an earlier row's
        // file.
        fs::remove_all(at("out"));
    }
}

TEST_F(CliTest, WalkingLeavesAloneWhatGitAndTheUserHide) {
    fs::create_directories(at("repo/.git/info"));
    write_file("repo/.git/info/exclude", "*.excluded\n");
    write_file("repo/.gitignore", "*.parent\n/src/rooted.c\n");
    write_file(home + "/.config/git/ignore", "*.global\n");
    const std::vector<std::string> kept = {"src/a.c", "src/sub/b.c"};
    const std::vector<std::string> left = {"src/x.parent", "src/x.excluded", "src/x.global", "src/rooted.c",
                                           "src/.env", "src/.github/w.yml", "src/sub/.hidden"};
    for (const auto& name : kept) write_file("repo/" + name, "old");
    for (const auto& name : left) write_file("repo/" + name, "old");

    struct case_row {
        std::string folder;               // where gravelkin runs, below work
        std::string argument;             // the folder it walks
    } cases[] = {{"repo", "src"}, {"repo/src", "."}, {"repo/src/sub", ".."}};
    for (const case_row& row : cases) {
        // The shell changes to row.folder and then execs the program with its arguments, so the
        // program runs with that folder as its current folder.
        run_through = {"/bin/sh", "-c", "cd '" + at(row.folder) + "' && exec \"$0\" \"$@\""};
        const run_result result = run({"-f", "old", "-r", "new", "-i", row.argument});
        EXPECT_EQ(result.status, 0) << row.folder << result.err;
        for (const auto& name : kept) EXPECT_EQ(read_file("repo/" + name), "new") << row.folder << " " << name;
        for (const auto& name : left) EXPECT_EQ(read_file("repo/" + name), "old") << row.folder << " " << name;
        // The kept files go back to "old", so the next row must write them again.
        for (const auto& name : kept) write_file("repo/" + name, "old");
    }
    run_through.clear();

    // The global excludes file named in the user's git configuration replaces the default.
    write_file(home + "/.gitconfig", "[user]\n\tname = x\n[core]\n\texcludesFile = \"~/my-ignores\"\n");
    // With core.excludesFile set, that file replaces the default global one. a.c, listed there, is
    // now skipped, while x.global, listed only in the default file, is written.
    write_file(home + "/my-ignores", "a.c\n");
    EXPECT_EQ(run({"-f", "old", "-r", "new", "-i", "repo/src"}).status, 0);
    EXPECT_EQ(read_file("repo/src/a.c"), "old");
    EXPECT_EQ(read_file("repo/src/x.global"), "new");

    // --hidden takes the hidden entries; --no-ignore the ignored ones.
    EXPECT_EQ(run({"-f", "old", "-r", "new", "-i", "--hidden", "repo/src"}).status, 0);
    // --hidden takes dot files and dot folders at any depth, while x.parent stays ignored.
    EXPECT_EQ(read_file("repo/src/.env"), "new");
    EXPECT_EQ(read_file("repo/src/.github/w.yml"), "new");
    EXPECT_EQ(read_file("repo/src/sub/.hidden"), "new");
    EXPECT_EQ(read_file("repo/src/x.parent"), "old");
    // .env is reset, so the next run can show that --no-hidden leaves it alone while --no-ignore
    // still lets x.parent through.
    write_file("repo/src/.env", "old");
    EXPECT_EQ(run({"-f", "old", "-r", "new", "-i", "--no-ignore", "--no-hidden", "repo/src"}).status, 0);
    EXPECT_EQ(read_file("repo/src/x.parent"), "new");
    EXPECT_EQ(read_file("repo/src/.env"), "old");
}

// With no .git folder, tree/.gitignore above the walked folder is not read, but
// tree/src/.gitignore inside it is. So a.parent is written and a.own is left as it was.
TEST_F(CliTest, OutsideARepositoryOnlyTheTreesOwnIgnoreFilesCount) {
    write_file("tree/.gitignore", "*.parent\n");
    write_file("tree/src/.gitignore", "*.own\n");
    write_file("tree/src/a.parent", "old");
    write_file("tree/src/a.own", "old");
    EXPECT_EQ(run({"-f", "old", "-r", "new", "-i", "tree/src"}).status, 0);
    EXPECT_EQ(read_file("tree/src/a.parent"), "new");
    EXPECT_EQ(read_file("tree/src/a.own"), "old");
}

// By default ^ and $ match at each line's start and end, and . stops at a newline. (?-m) limits ^
// and $ to the start and end of the file. An explicit \n in the pattern still matches across
// lines, which joins "a1\na2" into "a-2".
TEST_F(CliTest, PatternsAreLineOriented) {
    struct case_row {
        std::string pattern, replacement, input, output;
    } cases[] = {
        {"^a", "b", "a1\na2\n", "b1\nb2\n"},
        {"1$", "!", "a1\nb1\n", "a!\nb!\n"},
        {"(?-m)^a", "b", "a1\na2\n", "b1\na2\n"},
        {"(?-m)1$", "!", "a1\nb1", "a1\nb!"},
        {"a.*", "X", "a1\na2\n", "X\nX\n"},
        {"1\\na", "-", "a1\na2\n", "a-2\n"},
    };
    for (const case_row& row : cases) {
        write_file("f.txt", row.input);
        const run_result result = run({"-e", row.pattern, "-r", row.replacement, "-i", "f.txt"});
        EXPECT_EQ(result.status, 0) << row.pattern << result.err;
        EXPECT_EQ(read_file("f.txt"), row.output) << row.pattern;
    }
}

// The diff's paths run from the current folder with a/ and b/ prefixes, so git apply run in work
// changes both files, one of them a folder deeper.
TEST_F(CliTest, DiffFromTheRepositoryRootAppliesWithGitApply) {
    write_file("src/x.c", "int old;\n");
    write_file("src/deep/y.c", "old\n");
    const run_result result = run({"--diff", "-f", "old", "-r", "new", "src"});
    ASSERT_EQ(result.status, 0) << result.err;
    EXPECT_NE(result.out.find("--- a/src/x.c\n+++ b/src/x.c\n"), std::string::npos) << result.out;
    write_file("p.patch", result.out);
    const std::string apply = "cd '" + work + "' && git apply p.patch";
    ASSERT_EQ(std::system(apply.c_str()), 0);
    EXPECT_EQ(read_file("src/x.c"), "int new;\n");
    EXPECT_EQ(read_file("src/deep/y.c"), "new\n");

    // An input outside the current folder: paths from the folder that holds every input.
    write_file(root + "/elsewhere/a.c", "old\n");
    write_file(root + "/elsewhere/deep/z.c", "old\n");
    // Here the folder that holds every input is root/elsewhere, so z.c shows as deep/z.c.
    const run_result outside = run({"--diff", "-f", "old", "-r", "new", root + "/elsewhere"});
    EXPECT_NE(outside.out.find("\n--- a/deep/z.c\n+++ b/deep/z.c\n"), std::string::npos) << outside.out;
}

// -l names only the matching files. An empty file is no match: status 1 under -n, and a FAIL row
// only with -v. -q keeps a writing job silent on both streams.
TEST_F(CliTest, ListingEmptyFilesAndQuietJobs) {
    write_file("a.txt", "old");
    write_file("b.txt", "none");
    write_file("empty.txt", "");
    struct case_row {
        std::vector<std::string> args;
        int status;
        std::string out, err;
    } cases[] = {
        {{"-l", "-f", "old", "a.txt", "b.txt", "empty.txt"}, 0, "a.txt\n", ""},
        {{"-n", "-f", "old", "empty.txt"}, 1, "", ""},
        {{"-n", "-v", "-f", "old", "empty.txt"}, 1, "FAIL\tempty.txt\tno match\n", ""},
        {{"-q", "-f", "old", "-r", "new", "-o", "out", "a.txt", "b.txt", "empty.txt"}, 0, "", ""},
    };
    for (const case_row& row : cases) {
        const run_result result = run(row.args);
        EXPECT_EQ(result.status, row.status) << row.args[0] << result.err;
        EXPECT_EQ(result.out, row.out) << row.args[0];
        // Standard error is not compared for the -n row.
        if (row.args[0] != "-n") EXPECT_EQ(result.err, row.err) << row.args[0];
    }
    // -l together with an operation is refused, with a message starting "-l: ".
    const run_result operation = run({"-l", "-f", "old", "-r", "new", "a.txt"});
    EXPECT_EQ(operation.status, 2);
    EXPECT_NE(operation.err.find("-l: "), std::string::npos) << operation.err;

    // Without -v a writing job names only its failures; -v names every file.
    const run_result plain = run({"-f", "old", "-r", "new", "-i", "a.txt", "b.txt", "empty.txt"});
    EXPECT_EQ(plain.status, 0) << plain.err;
    EXPECT_EQ(plain.out, "");
    EXPECT_NE(plain.err.find("1 written"), std::string::npos) << plain.err;
    // a.txt was written above, so it is reset for the verbose run.
    write_file("a.txt", "old");
    const run_result verbose = run({"-v", "-f", "old", "-r", "new", "-i", "a.txt", "b.txt"});
    // -v gives a Done row with the path written, here the file itself, and a FAIL row for b.txt.
    EXPECT_EQ(verbose.out, "Done\ta.txt\t" + at("a.txt") + "\nFAIL\tb.txt\tno match\n");
}

TEST_F(CliTest, QuietInPlaceJobPrintsNothing) {
    write_file("a.txt", "old");
    // With -q and -i nothing appears on either stream, yet the file is still written.
    const run_result result = run({"-q", "-i", "-f", "old", "-r", "new", "a.txt"});
    EXPECT_EQ(result.status, 0);
    EXPECT_EQ(result.out, "");
    EXPECT_EQ(result.err, "");
    EXPECT_EQ(read_file("a.txt"), "new");
}

TEST_F(CliTest, AFilterWithoutAMatchPassesItsInputThrough) {
    // In a run over files, no match gives status 1. A filter instead passes its input on unchanged
    // with status 0.
    const run_result result = run({"-f", "absent", "-r", "x"}, {.input = "one\ntwo\n"});
    EXPECT_EQ(result.status, 0) << result.err;
    EXPECT_EQ(result.out, "one\ntwo\n");
}
