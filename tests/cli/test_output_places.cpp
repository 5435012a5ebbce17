// Where gravelkin writes: the mirror tree below the documents folder (as the desktop
// names it), below an -o folder, or over the input with -i.
#include <filesystem>
#include <string>
#include <vector>

#include "cli_harness.h"

namespace fs = std::filesystem;

TEST_F(CliTest, DefaultWritesTheMirrorTreeBelowTheDocumentsFolder) {
    fs::create_directories(home + "/Documents");
    write_file("in/a.txt", "one");
    write_file("other/a.txt", "one one");
    const run_result result = run({"-v", "--documents", "-f", "one", "-r", "1", "in/a.txt", "other/a.txt"});
    EXPECT_EQ(result.status, 0) << result.err;
    // The mirror tree repeats the input's path, as at() gives it, below Documents/Gravelkin, so
    // two inputs both named a.txt land apart.
    const std::string first = home + "/Documents/Gravelkin" + at("in/a.txt");
    const std::string second = home + "/Documents/Gravelkin" + at("other/a.txt");
    EXPECT_EQ(result.out, "Done\tin/a.txt\t" + first + "\nDone\tother/a.txt\t" + second + "\n");
    EXPECT_EQ(read_file(first), "1");
    EXPECT_EQ(read_file(second), "1 1");
    // The default run leaves its input unchanged.
    EXPECT_EQ(read_file("in/a.txt"), "one");
}

TEST_F(CliTest, DefaultFollowsTheDesktopsDocumentsSetting) {
    fs::create_directories(home + "/Documents");
    fs::create_directories(home + "/Papers");
    // The desktop's user-dirs.dirs points documents at $HOME/Papers, so output goes there and the
    // existing Documents folder stays empty.
    write_file(home + "/.config/user-dirs.dirs", "XDG_DOCUMENTS_DIR=\"$HOME/Papers\"\n");
    write_file("a.txt", "one");
    const run_result result = run({"--documents", "-f", "one", "-r", "1", "a.txt"});
    EXPECT_EQ(result.status, 0) << result.err;
    EXPECT_EQ(read_file(home + "/Papers/Gravelkin" + at("a.txt")), "1");
    EXPECT_TRUE(files_below(home + "/Documents").empty());
}

TEST_F(CliTest, DefaultWithoutDocumentsFolderMakesIt) {
    write_file("in/a.txt", "one");
    const run_result result = run({"-v", "--documents", "-f", "one", "-r", "1", "in/a.txt"});
    EXPECT_EQ(result.status, 0) << result.err;
    const std::string written = home + "/Documents/Gravelkin" + at("in/a.txt");
    EXPECT_EQ(result.out, "Done\tin/a.txt\t" + written + "\n");
    EXPECT_EQ(read_file(written), "1");
    // The run leaves only the input in the input's folder and writes nothing beside it.
    EXPECT_EQ(files_below("in"), std::vector<std::string>{"a.txt"});
}

TEST_F(CliTest, OutFolderIsCreatedAndHoldsTheMirrorTree) {
    write_file("in/a.txt", "one");
    write_file("in/README", "one");
    const run_result result = run({"-f", "one", "-r", "1", "-o", "new/out", "in"});
    EXPECT_EQ(result.status, 0) << result.err;
    // With -o and a folder input, the folder's path as at() gives it is repeated below the -o
    // folder, which is created along with its missing parent. Nothing is written below home.
    const std::string base = at("new/out/in");
    EXPECT_EQ(read_file(base + "/a.txt"), "1");
    EXPECT_EQ(read_file(base + "/README"), "1");
    EXPECT_TRUE(files_below(home).empty());
}

TEST_F(CliTest, InPlaceWritesOverTheInput) {
    write_file("a.b.txt", "one two");
    const run_result result = run({"-v", "-f", "two", "--delete", "--in-place", "a.b.txt"});
    EXPECT_EQ(result.status, 0) << result.err;
    EXPECT_EQ(result.out, "Done\ta.b.txt\t" + at("a.b.txt") + "\n");
    EXPECT_EQ(read_file("a.b.txt"), "one ");
    // With --in-place nothing but the input remains in the folder, and its name with two dots is
    // kept whole.
    EXPECT_EQ(files_below(""), std::vector<std::string>{"a.b.txt"});
}

TEST_F(CliTest, DotDotInAPathCannotLeadOutOfTheMirrorTree) {
    write_file("deep/er/a.txt", "one");
    // The .. is resolved before mirroring, so the output lands at out/deep/er/a.txt and not at a
    // path that climbs out of out.
    const run_result result = run({"-f", "one", "-r", "1", "-o", "out", "deep/er/../er/a.txt"});
    EXPECT_EQ(result.status, 0) << result.err;
    EXPECT_EQ(read_file(at("out/deep/er/a.txt")), "1");
}
