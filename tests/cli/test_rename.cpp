// --rename: names of files and folders change with the contents, in one job that one
// --undo takes back; a plan with conflicts writes nothing; --diff shows the renames so
// that git apply makes them. And --preserve-case from the command line.
#include <algorithm>
#include <cstdlib>

#include "cli_harness.h"

namespace {

// Adds helpers that snapshot a whole tree and build one whose names and contents share
// "user_store".
class Rename : public CliTest {
protected:
    // Every file below `folder` with its bytes, sorted by path.
    std::vector<std::pair<std::string, std::string>> tree(const std::string& folder) const {
        std::vector<std::pair<std::string, std::string>> files;
        // Pairs each path with its bytes, so an equal snapshot means the same names and the same
        // contents.
        for (const std::string& path : files_below(folder)) files.emplace_back(path, read_file(folder + "/" + path));
        return files;
    }

    void make_tree(const std::string& folder) const {
        // The name appears in file names, in a folder, in a nested folder of the same name, and in
        // contents. other.txt matches only in its contents, so its name must stay.
        write_file(folder + "/user_store.c", "#include \"user_store.h\"\nint user_store_open(void);\n");
        write_file(folder + "/user_store.h", "int user_store_open(void);\n");
        write_file(folder + "/user_store/user_store_test.c", "/* UserStore */\n");
        write_file(folder + "/user_store/deep/user_store/notes.txt", "nothing here\n");
        write_file(folder + "/other.txt", "user_store\n");
    }
};

TEST_F(Rename, RenamesNestedNamesAfterTheContentsAndOneUndoTakesAllBack) {
    make_tree("src");
    const auto before = tree("src");
    // With --preserve-case, "user store" also matches user_store and UserStore, and each match is
    // written in the same style.
    const run_result renamed = run({"-i", "--rename", "--preserve-case", "-f", "user store", "-r", "account store", "src"});
    ASSERT_EQ(renamed.status, 0) << renamed.err;
    EXPECT_EQ(files_below("src"),
              (std::vector<std::string>{"account_store.c", "account_store.h",
                                        "account_store/account_store_test.c",
                                        "account_store/deep/account_store/notes.txt", "other.txt"}));
    EXPECT_EQ(read_file("src/account_store.c"), "#include \"account_store.h\"\nint account_store_open(void);\n");
    EXPECT_EQ(read_file("src/account_store/account_store_test.c"), "/* AccountStore */\n");
    EXPECT_EQ(read_file("src/other.txt"), "account_store\n");
    // Each rename reported, deepest first: a folder's entries before the folder.
    const std::string& out = renamed.out;
    const size_t inner = out.find("Renamed\tsrc/user_store/deep/user_store\tsrc/user_store/deep/account_store\n");
    const size_t outer = out.find("Renamed\tsrc/user_store\tsrc/account_store\n");
    ASSERT_NE(inner, std::string::npos) << out;
    ASSERT_NE(outer, std::string::npos) << out;
    // The inner folder must be renamed first: once src/user_store is renamed, its old inner path
    // no longer exists.
    EXPECT_LT(inner, outer);
    EXPECT_NE(out.find("Renamed\tsrc/user_store.c\tsrc/account_store.c\n"), std::string::npos) << out;

    const run_result undone = run({"--undo"});
    ASSERT_EQ(undone.status, 0) << undone.out << undone.err;
    // A single undo restores every name and every byte, and leaves no renamed folder behind.
    EXPECT_EQ(tree("src"), before);
    EXPECT_FALSE(exists("src/account_store"));
}

TEST_F(Rename, JsonTellsEachRename) {
    write_file("d/alpha.txt", "x\n");
    const run_result renamed = run({"-i", "--json", "--rename", "-f", "alpha", "-r", "beta", "d"});
    ASSERT_EQ(renamed.status, 0) << renamed.err;  // no content matched, but a name did
    // Paths that are valid text are reported under "text", and the new path appears as "to".
    EXPECT_NE(renamed.out.find("{\"status\":\"Renamed\",\"path\":{\"text\":\"d/alpha.txt\"},\"to\":{\"text\":\"d/beta.txt\"}}"),
              std::string::npos)
        << renamed.out;
    EXPECT_TRUE(exists("d/beta.txt"));
}

TEST_F(Rename, AConflictingPlanListsEveryConflictAndWritesNothing) {
    write_file("d/alpha.txt", "alpha\n");
    write_file("d/beta.txt", "taken\n");          // alpha.txt would become it
    write_file("d/x/Alpha.c", "alpha\n");         // both become beta.c with --ignore-case
    write_file("d/x/alpha.c", "alpha\n");
    write_file("d/y/alpha-long", "alpha\n");
    const auto before = tree("d");
    // alpha.txt would become beta.txt, which exists, and with --ignore-case both Alpha.c and
    // alpha.c would become beta.c. That makes 2 conflicts. y/alpha-long would become beta-long
    // without any conflict.
    const run_result refused = run({"-i", "--rename", "--ignore-case", "-f", "alpha", "-r", "beta", "d"});
    EXPECT_EQ(refused.status, 2);
    EXPECT_NE(refused.err.find("cannot rename: 2 conflicts; nothing written"), std::string::npos) << refused.err;
    EXPECT_NE(refused.err.find("d/alpha.txt: its new path exists already: d/beta.txt"), std::string::npos) << refused.err;
    EXPECT_NE(refused.err.find("d/x/alpha.c: would take the same new path as d/x/Alpha.c"), std::string::npos)
        << refused.err;
    // Even the rename with no conflict was not made: the whole plan is refused.
    EXPECT_EQ(tree("d"), before);

    // A slash, and a name over the file system's limit.
    const run_result slash = run({"-i", "--rename", "-f", "long", "-r", "a/b", "d/y"});
    EXPECT_EQ(slash.status, 2);
    EXPECT_NE(slash.err.find("d/y/alpha-long: the new name 'alpha-a/b' holds '/'"), std::string::npos) << slash.err;
    // The new name would be "alpha-" plus 300 bytes, 306 in all, which is over the 255-byte limit.
    const run_result too_long = run({"-i", "--rename", "-f", "long", "-r", std::string(300, 'n'), "d/y"});
    EXPECT_EQ(too_long.status, 2);
    EXPECT_NE(too_long.err.find("the new name is longer than 255 bytes"), std::string::npos) << too_long.err;
    EXPECT_EQ(tree("d"), before);
    // No undo journal is created below the fixture's home when nothing was written.
    EXPECT_FALSE(exists(home + "/.local/state/gravelkin/undo")) << "no journal for a job that wrote nothing";
}

TEST_F(Rename, DiffShowsRenamesThatGitApplyMakes) {
    make_tree("src");
    // A file whose name matches but whose contents do not is also part of the plan.
    write_file("src/user_store.bin.txt", "no match inside\n");
    ASSERT_EQ(std::system(("cp -a '" + at("src") + "' '" + at("copy") + "'").c_str()), 0);
    // Without -i the run prints a git-style diff, and its headers show each rename.
    const run_result diffed = run({"--rename", "--preserve-case", "-f", "user store", "-r", "account store", "src"});
    ASSERT_EQ(diffed.status, 0) << diffed.err;
    EXPECT_NE(diffed.out.find("diff --git a/src/user_store.c b/src/account_store.c\nrename from src/user_store.c\n"
                              "rename to src/account_store.c\n--- a/src/user_store.c\n+++ b/src/account_store.c\n"),
              std::string::npos)
        << diffed.out;
    EXPECT_EQ(tree("src"), tree("copy")) << "a diff writes nothing";
    write_file("p.patch", diffed.out);

    ASSERT_EQ(run({"-i", "--rename", "--preserve-case", "-f", "user store", "-r", "account store", "src"}).status, 0);
    // Renames the real tree, then lets git apply turn the copy into the same tree. -p2 strips the
    // "a/" or "b/" prefix and "src/".
    ASSERT_EQ(std::system(("cd '" + at("copy") + "' && git apply -p2 ../p.patch").c_str()), 0);
    EXPECT_EQ(tree("copy"), tree("src"));
}

TEST_F(Rename, RenameNeedsReplaceInPlace) {
    write_file("a.txt", "a\n");
    for (const std::vector<std::string>& args :
         {std::vector<std::string>{"--rename", "-f", "a", "--delete", "a.txt"},
          {"--rename", "-f", "a", "-r", "b", "-o", "out", "a.txt"},
          {"--rename", "-n", "-f", "a", "-r", "b", "a.txt"},
          {"--preserve-case", "-e", "a", "-r", "b", "a.txt"}}) {
        const run_result refused = run(args);
        // A rename needs a replacement written in place, so --delete, -o and -n are all refused
        // with status 2. --preserve-case is also refused with a pattern given by -e.
        EXPECT_EQ(refused.status, 2) << args[0];
    }
}

TEST_F(CliTest, PreserveCaseReplacesEveryStyleAndCountsMixedShapes) {
    write_file("f.txt", "oldName OldName old_name OLD_NAME old-name\nOld_name oLdName old_NAME\n");
    const run_result done = run({"-i", "--preserve-case", "-f", "old name", "-r", "new name", "f.txt"});
    ASSERT_EQ(done.status, 0) << done.err;
    // The five styles on the first line are each replaced in their own style. The three mixed
    // shapes on the second line stay as they are and are counted on the error stream.
    EXPECT_EQ(read_file("f.txt"), "newName NewName new_name NEW_NAME new-name\nOld_name oLdName old_NAME\n");
    EXPECT_NE(done.err.find("gravelkin: 3 places left: mixed case\n"), std::string::npos) << done.err;
}

}  // namespace
