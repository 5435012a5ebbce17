// What walking a folder leaves alone: version-control folders, ignored and binary files,
// links out of the tree, the output tree and the current folder; and the options that
// change that.
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <ostream>
#include <string>
#include <vector>

#include "cli_harness.h"

namespace fs = std::filesystem;

namespace {

// One row of the table: the options added to the fixed command line, and the paths below tree/ of
// the files that must hold the replacement after the run.
struct protection_case {
    const char* title;
    std::vector<std::string> options;
    std::vector<std::string> edited;  // the others must stay byte-identical
};

// Shown by ctest in the test names.
void PrintTo(const protection_case& row, std::ostream* out) { *out << row.title; }

// Takes its file and run helpers from CliTest and its row from the parameter, so each row runs the
// same tree against its own options.
class WalkProtection : public CliTest, public ::testing::WithParamInterface<protection_case> {};

}  // namespace

// Every file but .gitignore holds "GNU", so a file the run takes is changed. .gitignore holds only
// "ignored.txt" and is listed as edited in neither row, so it must stay as it was in both.
TEST_P(WalkProtection, edits_only_what_the_walk_takes) {
    write_file("tree/.git/config", "[core] GNU\n");
    write_file("tree/.git/objects/ab", "GNU");
    write_file("tree/.gitignore", "ignored.txt\n");
    write_file("tree/ignored.txt", "GNU ignored\n");
    write_file("tree/a.txt", "GNU here\n");
    write_file("tree/sub/b.c", "int GNU;\n");
    // The copied program is a binary file. The assertion after it makes sure it holds "GNU", so
    // that leaving it alone can only come from the binary skip and not from a missing match.
    fs::copy_file(GRAVELKIN_PROGRAM, at("tree/program"));  // a real binary
    ASSERT_NE(read_file("tree/program").find("GNU"), std::string::npos);
    const std::vector<std::string> all = {".git/config", ".git/objects/ab", ".gitignore", "a.txt",
                                          "ignored.txt", "program",         "sub/b.c"};
    // Snapshot of each file before the run; before[k] belongs to all[k].
    std::vector<std::string> before;
    for (const auto& name : all) before.push_back(read_file("tree/" + name));

    // The fixed part searches for "GNU" and replaces it with "GNUX". The row's options follow, and
    // the folder comes last.
    std::vector<std::string> args = {"-q", "-i", "-f", "GNU", "-r", "GNUX"};
    args.insert(args.end(), GetParam().options.begin(), GetParam().options.end());
    args.push_back("tree/");
    const run_result result = run(args);
    EXPECT_EQ(result.status, 0) << result.err;

    const auto& edited = GetParam().edited;
    for (size_t k = 0; k < all.size(); ++k) {
        const std::string now = read_file("tree/" + all[k]);
        // A listed file only has to contain "GNUX" somewhere. A file that is not listed must equal
        // its snapshot byte for byte.
        if (std::find(edited.begin(), edited.end(), all[k]) != edited.end())
            EXPECT_NE(now.find("GNUX"), std::string::npos) << all[k];
        else
            EXPECT_EQ(now, before[k]) << all[k] << " changed";
    }
}

// With no options, only a.txt and sub/b.c are taken: .git, ignored.txt and program are all left.
// --hidden lets in the .git files, --no-ignore lets in ignored.txt and --binary lets in program.
// The last argument names each instance after its row's title.
INSTANTIATE_TEST_SUITE_P(
    rows, WalkProtection,
    ::testing::Values(protection_case{"defaults", {}, {"a.txt", "sub/b.c"}},
                      protection_case{"no_ignore_and_binary",
                                      {"--no-ignore", "--binary", "--hidden"},
                                      {".git/config", ".git/objects/ab", "a.txt", "ignored.txt", "program", "sub/b.c"}}),
    [](const auto& info) { return std::string(info.param.title); });

TEST_F(CliTest, GlobsLimitTheRun) {
    for (const char* name : {"tree/a.c", "tree/b.h", "tree/build/x.c", "tree/src/y.c", "tree/src/build/z.c"})
        write_file(name, "one");
    const run_result result = run({"-n", "-f", "one", "-g", "*.c", "--glob", "!build/**", "tree"});
    EXPECT_EQ(result.status, 0) << result.err;
    EXPECT_EQ(reported_paths(result.out),
              (std::vector<std::string>{"tree/a.c", "tree/src/build/z.c", "tree/src/y.c"}));
}

// Globs as people write them: brace alternatives and sets, and letters of either case
// with --iglob; an ignore file keeps its braces as bytes.
TEST_F(CliTest, GlobsTakeBracesSetsAndEitherCase) {
    // The file literally named "f.{c,h}" is never reported, not even by the escaped "\{c,h\}" glob
    // that would match it. The sub/.gitignore line "*.{c,h}" therefore matches braces as bytes,
    // and its lone "[" line does not stop the runs from exiting 0.
    for (const char* name : {"tree/a.c", "tree/b.h", "tree/C.H", "tree/d.o", "tree/e1.txt", "tree/sub/f.{c,h}"})
        write_file(name, "one");
    write_file("tree/sub/.gitignore", "*.{c,h}\n[\n");
    const struct {
        std::vector<std::string> globs;
        std::vector<std::string> expected;
    } cases[] = {
        {{"-g", "*.{c,h}"}, {"tree/a.c", "tree/b.h"}},
        {{"--iglob", "*.{c,h}"}, {"tree/C.H", "tree/a.c", "tree/b.h"}},
        {{"-g", "*.{c,h}", "--iglob", "!a.*"}, {"tree/b.h"}},
        {{"-g", "[a-c].?", "-g", "![!a].c"}, {"tree/a.c", "tree/b.h"}},
        {{"-g", "*\\{c,h\\}", "-g", "e[[:digit:]].*"}, {"tree/e1.txt"}},
    };
    for (const auto& c : cases) {
        std::vector<std::string> args = {"-n", "-f", "one", "tree"};
        args.insert(args.end(), c.globs.begin(), c.globs.end());
        const run_result result = run(args);
        EXPECT_EQ(result.status, 0) << result.err;
        // The last glob of the case labels a failure, to tell the cases apart.
        EXPECT_EQ(reported_paths(result.out), c.expected) << c.globs.back();
    }
}

// By default the hidden file and the link are both left out. --hidden takes .hidden, and -L
// follows link-out out of the tree while --no-hidden keeps .hidden out.
TEST_F(CliTest, HiddenFilesAndLinksOutNeedTheirOptions) {
    write_file("tree/.hidden", "one");
    write_file("tree/a", "one");
    write_file("outside/o", "one");
    // The link's target is an absolute path in a folder beside tree, so following it leaves the
    // walked tree.
    fs::create_symlink(at("outside/o"), at("tree/link-out"));
    EXPECT_EQ(reported_paths(run({"-n", "-f", "one", "tree"}).out), (std::vector<std::string>{"tree/a"}));
    EXPECT_EQ(reported_paths(run({"-n", "-f", "one", "--hidden", "tree"}).out),
              (std::vector<std::string>{"tree/.hidden", "tree/a"}));
    EXPECT_EQ(reported_paths(run({"-n", "-f", "one", "--no-hidden", "-L", "tree"}).out),
              (std::vector<std::string>{"tree/a", "tree/link-out"}));
    // Named on the command line, a file is always taken.
    EXPECT_EQ(reported_paths(run({"-n", "-f", "one", "--no-hidden", "tree/.hidden", "tree/link-out"}).out),
              (std::vector<std::string>{"tree/.hidden", "tree/link-out"}));
}

// With -v, files without a match are reported too, as tree/miss is in the binary test below. Any
// file under tree/out that the second round walked would therefore show up. The input keeps "one"
// because the output goes to tree/out, so each round finds it again.
TEST_F(CliTest, TheOutputTreeInsideTheWalkedFolderIsLeftOut) {
    write_file("tree/a.txt", "one");
    for (int round = 0; round < 2; ++round) {
        const run_result result = run({"-v", "-f", "one", "-r", "1", "-o", "tree/out", "tree"});
        EXPECT_EQ(result.status, 0) << result.err;
        EXPECT_EQ(reported_paths(result.out), std::vector<std::string>{"tree/a.txt"});
    }
}

// The output path is the documents folder, then Gravelkin, then the work folder's full path, then
// the file name. files_below shows that nothing was added to the current folder.
TEST_F(CliTest, WithoutDocumentsTheDefaultOutputMakesItAndLeavesTheCurrentFolderAlone) {
    write_file("a.txt", "one");
    const run_result result = run({"--documents", "-f", "one", "-r", "1", "."});
    EXPECT_EQ(result.status, 0) << result.err;
    EXPECT_EQ(read_file(home + "/Documents/Gravelkin" + work + "/a.txt"), "1");
    EXPECT_EQ(files_below(""), std::vector<std::string>{"a.txt"});
}

// A regular file stands where the home folder was, so no documents folder can be found below it.
// The run exits 2 with a tab-separated FAIL line for the file and writes nothing locally.
TEST_F(CliTest, WithNoDocumentsFolderToBeHadTheDefaultOutputFails) {
    fs::remove_all(home);
    write_file(home, "a file where the home folder should be");
    write_file("a.txt", "one");
    const run_result result = run({"--documents", "-f", "one", "-r", "1", "a.txt"});
    EXPECT_EQ(result.status, 2);
    EXPECT_EQ(result.out, "FAIL\ta.txt\tno documents folder\n");
    EXPECT_EQ(files_below(""), std::vector<std::string>{"a.txt"});
}

// Run by root, the program is started as an unprivileged user, since root reads everything.
TEST_F(CliTest, AnUnreadableFolderIsNamedAndExitsTwoAfterTheRest) {
    write_file("tree/a.txt", "one");
    write_file("tree/locked/b.txt", "one");
    write_file("tree/z.txt", "one");
    // Under root, the run goes through setpriv as user and group 65534 with no extra groups. The
    // folders down to tree are opened to everyone so that user can reach the files.
    if (::geteuid() == 0) {
        if (!fs::exists("/usr/bin/setpriv")) GTEST_SKIP() << "no setpriv to drop root";
        run_through = {"/usr/bin/setpriv", "--reuid=65534", "--regid=65534", "--clear-groups"};
        for (const std::string& folder : {root, work, at("tree")}) fs::permissions(folder, fs::perms::all);
    }
    // The lock is lifted straight after the run, before any check, so the temporary tree can still
    // be removed. Exit 2 comes with a.txt and z.txt both reported: the files after the locked
    // folder are still searched.
    fs::permissions(at("tree/locked"), fs::perms::none);
    const run_result result = run({"-n", "-f", "one", "tree"});
    fs::permissions(at("tree/locked"), fs::perms::owner_all);
    EXPECT_EQ(result.status, 2);
    EXPECT_EQ(reported_paths(result.out), (std::vector<std::string>{"tree/a.txt", "tree/z.txt"}));
    EXPECT_NE(result.err.find("cannot read folder tree/locked"), std::string::npos) << result.err;
}

// The binary skip leaves a walked binary file out of the report and the counts, as if the
// walk had not listed it; a binary byte past the first 64 KiB does not make a file binary,
// and a binary file named on the command line is searched.
TEST_F(CliTest, WalkedBinaryFilesAreLeftOutOfTheReportAndTheCounts) {
    // bin has a binary byte among its first bytes, so the walk skips it. late has its binary byte
    // at 70000, past 65536, so it counts as text and matches. Counts: searched a.txt, late and
    // miss gives 3, and matched a.txt and late gives 2.
    write_file("tree/a.txt", "one");
    write_file("tree/bin", std::string("one\x01", 4));
    write_file("tree/late", std::string(70000, 'x') + "\x01one");
    write_file("tree/miss", "two");
    const run_result walked = run({"-n", "-v", "-f", "one", "tree"});
    EXPECT_EQ(walked.status, 0) << walked.err;
    EXPECT_EQ(reported_paths(walked.out), (std::vector<std::string>{"tree/a.txt", "tree/late", "tree/miss"}));
    EXPECT_TRUE(walked.err.starts_with("gravelkin: 3 files searched, 2 matched")) << walked.err;
    // Named directly, bin is searched despite its binary byte.
    EXPECT_EQ(reported_paths(run({"-n", "-f", "one", "tree/bin"}).out), std::vector<std::string>{"tree/bin"});
}
