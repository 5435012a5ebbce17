// Which files a folder PATH stands for: the same walk as the main window's Open Folder.
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include "cli_harness.h"

namespace fs = std::filesystem;

namespace {

std::vector<std::string> sorted(std::vector<std::string> paths) {
    std::sort(paths.begin(), paths.end());
    return paths;
}

}  // namespace

TEST_F(CliTest, FolderWalkTakesRegularFilesAndFileLinksOnly) {
    write_file("tree/a.txt", "one");
    write_file("tree/.hidden", "one");
    write_file("tree/sub/b.txt", "one");
    write_file("tree/sub/deeper/c.txt", "one");
    write_file("outside/o.txt", "one");
    write_file("outside/far/x.txt", "one");
    fs::create_symlink(at("outside/o.txt"), at("tree/file-link"));
    fs::create_symlink(at("outside/far"), at("tree/folder-link"));
    fs::create_symlink(at("nowhere"), at("tree/broken-link"));
    ASSERT_EQ(::mkfifo(at("tree/pipe").c_str(), 0600), 0);

    const run_result result = run({"-n", "-f", "one", "-L", "tree"});
    EXPECT_EQ(result.status, 0) << result.err;
    const auto paths = reported_paths(result.out);
    EXPECT_EQ(sorted(paths), (std::vector<std::string>{"tree/.hidden", "tree/a.txt", "tree/file-link",
                                                       "tree/sub/b.txt", "tree/sub/deeper/c.txt"}));

    // Depth first: a sub-folder's files come together, where the sub-folder was met.
    const auto in_sub = [](const std::string& path) { return path.starts_with("tree/sub/"); };
    const auto first = std::find_if(paths.begin(), paths.end(), in_sub);
    EXPECT_EQ(std::count_if(paths.begin(), paths.end(), in_sub), 2);
    EXPECT_TRUE(first + 1 != paths.end() && in_sub(*(first + 1)));
}

TEST_F(CliTest, AFileReachedTwiceIsTakenOnceUnderItsOwnName) {
    write_file("tree/a.txt", "one");
    fs::create_symlink("a.txt", at("tree/link-to-a"));
    const run_result result = run({"-f", "one", "-r", "1", "-i", "tree", "tree/a.txt", "./tree/a.txt"});
    EXPECT_EQ(result.status, 0) << result.err;
    EXPECT_EQ(reported_paths(result.out), std::vector<std::string>{"tree/a.txt"});
    EXPECT_EQ(read_file("tree/a.txt"), "1");
    EXPECT_TRUE(fs::is_symlink(at("tree/link-to-a")));
}

TEST_F(CliTest, AFileNamedThroughALinkIsReplacedThroughIt) {
    write_file("real/a.txt", "one");
    fs::create_symlink(at("real/a.txt"), at("link.txt"));
    const run_result result = run({"-f", "one", "-r", "1", "-i", "link.txt"});
    EXPECT_EQ(result.status, 0) << result.err;
    EXPECT_EQ(read_file("real/a.txt"), "1");
    EXPECT_TRUE(fs::is_symlink(at("link.txt")));
}

TEST_F(CliTest, AFolderNamedByALinkIsWalked) {
    write_file("real/a.txt", "one");
    fs::create_directory_symlink(at("real"), at("named"));
    EXPECT_EQ(run({"-n", "-f", "one", "named/"}).out, "OK\tnamed/a.txt\n\tA\t0\t3\n");
}
