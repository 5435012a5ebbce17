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

    const run_result result = run({"-n", "-f", "one", "-L", "--hidden", "tree"});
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
    const run_result result = run({"-v", "-f", "one", "-r", "1", "-i", "tree", "tree/a.txt", "./tree/a.txt"});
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

namespace {

// The files below `folder` in the order a walk meets them: depth first, each folder's
// entries in byte order of their names ("q" before "q-x" before "q.c").
void walk_order(const fs::path& folder, const std::string& shown, std::vector<std::string>& out) {
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(folder)) names.push_back(entry.path().filename().string());
    std::sort(names.begin(), names.end());
    for (const std::string& name : names) {
        if (fs::is_directory(folder / name))
            walk_order(folder / name, shown + name + "/", out);
        else
            out.push_back(shown + name);
    }
}

struct streamed_walk_case {
    const char* name;
    std::vector<std::string> args;  // before the PATH
    bool writes;                    // the matched files are replaced in place
};

class CliStreamedWalk : public CliTest, public ::testing::WithParamInterface<streamed_walk_case> {};

// The search starts while the walk still runs and its workers finish files out of order;
// the reports still come in the walk's order, one per file, over more files than the job
// holds at once.
TEST_P(CliStreamedWalk, ReportsEveryFileOnceInWalkOrder) {
    const streamed_walk_case& c = GetParam();
    constexpr int files = 5000;
    for (int k = 0; k < files; ++k) {
        const std::string folder = "tree/n" + std::to_string(k % 13) + "/s" + std::to_string(k % 5) + "/";
        // Every third file matches; sizes vary so that searches end out of order.
        const std::string text = (k % 3 == 0 ? "one " : "two ") + std::string(k % 97 * 40, 'x');
        write_file(folder + "f" + std::to_string(k) + ".txt", text);
    }
    for (const char* name : {"tree/q/a.txt", "tree/q-x", "tree/q.c", "tree/Q"}) write_file(name, "one");
    std::vector<std::string> expected;
    walk_order(at("tree"), "tree/", expected);

    std::vector<std::string> args = c.args;
    for (const char* arg : {"-v", "-f", "one", "-r", "ONE", "tree"}) args.push_back(arg);
    const run_result result = run(args);
    EXPECT_EQ(result.status, 0) << result.err;
    EXPECT_EQ(reported_paths(result.out), expected);
    for (const std::string& path : {std::string("tree/n0/s0/f0.txt"), std::string("tree/q.c")})
        EXPECT_EQ(read_file(path).starts_with("ONE"), c.writes) << path;
    EXPECT_TRUE(read_file("tree/n1/s1/f1.txt").starts_with("two"));
}

INSTANTIATE_TEST_SUITE_P(
    Modes, CliStreamedWalk,
    ::testing::Values(streamed_walk_case{"dry_run", {"-n"}, false}, streamed_walk_case{"in_place", {"-i", "-q"}, true}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
