// The folder walk: order, what it takes and leaves, ignore files, globs, links, stopping
// and unreadable folders.
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <ostream>
#include <string>
#include <vector>

#include "Walk.h"
#include "walk/walk_folder.h"
#include "temp_folder.h"

namespace fs = std::filesystem;
using engine_test::temp_folder;

namespace {

// One thing made in the tree before a walk. Paths are below the walked folder; a path
// starting with "../" lands beside it.
struct made {
    // The kind of entry to make. Fifo and socket have no helper, so their rows spell the struct in
    // braces with empty text. For a hard link, `text` is the path below the walked folder of the
    // file it shares, not a link target.
    enum kind { file, link, hard_link, fifo, socket } what;
    std::string path;
    std::string text;  // a file's content, or a link's target
};

// The default content is plain text, so the binary rule keeps the file unless a row gives other
// bytes.
made file(std::string path, std::string content = "text\n") { return {made::file, std::move(path), std::move(content)}; }
// The target is stored as written and resolved from the link's own folder, so link("sub/up", "..")
// points back at the walked folder itself.
made link(std::string path, std::string target) { return {made::link, std::move(path), std::move(target)}; }

struct walk_case {
    const char* title;
    std::vector<made> tree;
    // It may be left empty, and the test checks for that before calling it. It gets the walked
    // folder's full path so a row can name folders below it, as the output-folder rows do.
    std::function<void(walk_options&, const std::string& root)> adjust;  // from the defaults
    // Compared with EXPECT_EQ against the walk's list, so order matters as much as membership.
    std::vector<std::string> expected;  // paths below the walked folder, in order
};

// Shown by ctest in the test names.
void PrintTo(const walk_case& row, std::ostream* out) { *out << row.title; }

// A default-constructed set of options. The rows without `adjust` show that it heeds ignore files
// and skips binary files, since no_skips must turn both off to take them.
walk_options defaults() { return walk_options{}; }

// A walked folder "tree" with room beside it.
class walk_fixture {
public:
    // The walked folder is "tree" inside the temporary `place`, so paths starting with "../" land
    // in `place`, beside the walk.
    walk_fixture() { fs::create_directories(root()); }
    std::string root() const { return place / "tree"; }

    void make(const made& item) {
        // `item.path` is joined under root(), so "../outside/o" resolves to place/outside/o.
        const fs::path path = fs::path(root()) / item.path;
        // Parents are made first, so rows list only leaves and never their folders.
        fs::create_directories(path.parent_path());
        switch (item.what) {
        // Written in binary mode, so bytes such as \0, \x01 and \x7f reach the file unchanged.
        case made::file: std::ofstream(path, std::ios::binary) << item.text; break;
        case made::link: fs::create_symlink(item.text, path); break;
        // Unlike a symbolic link's target, the hard link's source is resolved from the walked
        // folder, and it must already exist, so rows list it earlier.
        case made::hard_link: fs::create_hard_link(fs::path(root()) / item.text, path); break;
        case made::fifo: ASSERT_EQ(::mkfifo(path.c_str(), 0600), 0); break;
        case made::socket: {
            sockaddr_un address{};
            address.sun_family = AF_UNIX;
            // sun_path is a fixed array, so this is checked before strcpy; a temporary path too
            // long for it fails the test instead of overrunning.
            ASSERT_LT(path.string().size(), sizeof(address.sun_path));
            std::strcpy(address.sun_path, path.c_str());
            sockets_.push_back(::socket(AF_UNIX, SOCK_STREAM, 0));
            // bind is what puts the socket entry in the folder that the walk then meets.
            ASSERT_EQ(::bind(sockets_.back(), reinterpret_cast<sockaddr*>(&address), sizeof(address)), 0);
            break;
        }
        }
    }
    // Closes each descriptor made by make(), which would otherwise stay open for the rest of the
    // run.
    ~walk_fixture() {
        for (int fd : sockets_) ::close(fd);
    }

    // The walk's files as paths below the walked folder.
    std::vector<std::string> relative(const walk_result& result) const {
        std::vector<std::string> paths;
        // `shown` starts with root() and a slash, so size() + 1 strips both: root "/t/tree" and
        // shown "/t/tree/a/z" give "a/z".
        for (const walked_file& found : result.files) paths.push_back(found.shown.substr(root().size() + 1));
        return paths;
    }

    // Public, so a test can make entries beside the walked folder, such as a link to it.
    temp_folder place;

private:
    // Descriptors of the bound sockets, closed by the destructor.
    std::vector<int> sockets_;
};

std::vector<walk_case> walk_cases() {
    // Turns off ignore files and binary detection, so a row can show what the defaults leave out.
    const auto no_skips = [](walk_options& options, const std::string&) {
        options.skip_ignored = false;
        options.skip_binary = false;
    };
    // Order is by bytes, depth first: '.' is 0x2E and 'B' is 0x42, both below 'a', so
    // ".dot/inside" and "B" come before "a/...". Within "a", ".hidden" < "deeper" < "z".
    return {
        {"depth_first_in_byte_order",
         {file("b"), file("a/z"), file("a/deeper/one"), file("B"), file("a/.hidden"), file(".dot/inside"), file("c")},
         {},
         {".dot/inside", "B", "a/.hidden", "a/deeper/one", "a/z", "b", "c"}},
        {"links_to_folders_never_followed",
         {file("sub/f"), link("sub/up", ".."), link("side", "sub"), link("dangling", "nowhere")},
         {},
         {"sub/f"}},
        {"fifos_and_sockets_skipped", {{made::fifo, "pipe", ""}, {made::socket, "sock", ""}, file("a")}, {}, {"a"}},
        {"version_control_folders_skipped",
         {file(".git/config"), file(".hg/x"), file(".svn/x"), file("_darcs/x"), file(".bzr/x"), file("sub/CVS/x"),
          file("sub/.git", "gitdir: elsewhere\n"), file("a")},
         {},
         {"a"}},
        {"version_control_folders_taken_without_skips",
         {file(".git/config"), file("CVS/x"), file("a")},
         no_skips,
         {".git/config", "CVS/x", "a"}},
        {"gitignore_negation_anchoring_and_folder_rules",
         {file(".gitignore", "# comment\n*.log\n!keep.log\n/build\nout/\n\\#hash\n  \n"), file("a.log"), file("keep.log"),
          file("sub/b.log"), file("build/x"), file("sub/build/y"), file("out/z"), file("sub/out/w"), file("notes/out"),
          file("#hash"), file("# comment")},
         {},
         {"# comment", ".gitignore", "keep.log", "notes/out", "sub/build/y"}},
        {"gitignore_middle_slash_and_double_star",
         {file(".gitignore", "doc/*.txt\n**/gen/**\n"), file("doc/a.txt"), file("doc/sub/b.txt"), file("x/doc/c.txt"),
          file("gen/a"), file("x/gen/b"), file("x/general/c")},
         {},
         {".gitignore", "doc/sub/b.txt", "x/doc/c.txt", "x/general/c"}},
        {"nested_gitignore_applies_below_its_folder_and_wins",
         {file(".gitignore", "*.tmp\n"), file("sub/.gitignore", "!*.tmp\nlocal\n"), file("a.tmp"), file("sub/b.tmp"),
          file("local"), file("sub/local"), file("sub/deep/local")},
         {},
         {".gitignore", "local", "sub/.gitignore", "sub/b.tmp"}},
        {"exclude_file_then_gitignore_then_ignore",
         {file(".git/info/exclude", "*.a\n"), file(".gitignore", "*.b\nx.c\n"), file(".ignore", "!x.c\n"), file("x.a"),
          file("x.b"), file("x.c")},
         {},
         {".gitignore", ".ignore", "x.c"}},
        {"ignore_files_unheeded_without_skips",
         {file(".gitignore", "*\n"), file("x")},
         no_skips,
         {".gitignore", "x"}},
        {"include_and_exclude_globs",
         {file("a.c"), file("a.h"), file("build/b.c"), file("src/build/c.c"), file("src/d.c")},
         [](walk_options& options, const std::string&) { options.globs = {"*.c", "!build/**"}; },
         {"a.c", "src/build/c.c", "src/d.c"}},
        {"last_matching_glob_wins",
         {file("a.md"), file("docs/x/old.md"), file("docs/new.md"), file("b.txt"), file("tmp/t.md")},
         [](walk_options& options, const std::string&) { options.globs = {"**/*.md", "!docs/**/old.md", "!tmp"}; },
         {"a.md", "docs/new.md"}},
        {"globs_with_braces_and_either_case",
         {file("a.c"), file("b.H"), file("c.o"), file("d.{c,h}"), file("src/e.h")},
         [](walk_options& options, const std::string&) { options.globs = {"*.{c,h}", walk_glob("*.H", true)}; },
         {"a.c", "b.H", "src/e.h"}},
        {"invalid_glob_takes_nothing",
         {file("a["), file("b")},
         [](walk_options& options, const std::string&) { options.globs = {"a["}; },
         {}},
        {"ignore_file_braces_are_bytes_and_invalid_lines_left_out",
         {file(".gitignore", "*.{c,h}\nbad[\n*.o\n"), file("a.c"), file("bad["), file("c.o"), file("d.{c,h}")},
         {},
         {".gitignore", "a.c", "bad["}},
        {"binary_files_skipped_by_their_first_64_KiB",
         {file("text", "hello\n"), file("elf", std::string("\x7f" "ELF\x02\x01\x01", 7)), file("nul", std::string("a\0b", 3)),
          file("late", std::string(70000, 'a') + "\x01"), file("empty", "")},
         {},
         {"empty", "late", "nul", "text"}},
        {"binary_files_taken_without_skips",
         {file("text"), file("elf", "\x7f" "ELF")},
         no_skips,
         {"elf", "text"}},
        {"hidden_entries_skipped_when_asked",
         {file(".dot/inside"), file(".h"), file("a/.h"), file("a/b")},
         [](walk_options& options, const std::string&) { options.skip_hidden = true; },
         {"a/b"}},
        {"output_folder_inside_the_tree_left_out",
         {file("a"), file("out/Gravelkin/x"), file("z")},
         [](walk_options& options, const std::string& root) { options.excluded_folders = {root + "/out/Gravelkin"}; },
         {"a", "z"}},
        {"output_folder_walked_by_name_is_walked",
         {file("a")},
         [](walk_options& options, const std::string& root) { options.excluded_folders = {root}; },
         {"a"}},
        {"file_reached_twice_taken_once_under_its_own_name",
         {file("b.txt"), link("a-link", "b.txt"), {made::hard_link, "c-hard", "b.txt"}, link("d-link", "sub/f"),
          file("sub/f")},
         {},
         {"b.txt", "sub/f"}},
        {"link_to_a_file_left_out_before_it_keeps_its_place",
         {file("a"), link("b-link", "a"), file("m"), file("z")},
         [](walk_options& options, const std::string&) { options.globs = {"*-link", "m"}; },
         {"b-link", "m"}},
        {"link_to_a_later_file_gives_its_place_to_that_file",
         {link("a-link", "z/f"), file("m"), file("z/f"), file("z-after")},
         {},
         {"z/f", "m", "z-after"}},
        {"writer_temporary_files_never_taken",
         {file(".gravelkin-123-4.tmp"), file("sub/.gravelkin-9-0.tmp"), file(".gravelkin-x.tmp"), file("a")},
         no_skips,
         {".gravelkin-x.tmp", "a"}},
        {"links_out_of_the_tree_not_taken",
         {file("../outside/o"), link("out-link", "../outside/o"), file("a"), link("in-link", "a")},
         {},
         {"a"}},
        {"links_out_of_the_tree_taken_when_followed",
         {file("../outside/o"), link("out-link", "../outside/o"), file("a")},
         [](walk_options& options, const std::string&) { options.follow_links_out = true; },
         {"a", "out-link"}},
    };
}

class WalkTable : public ::testing::TestWithParam<walk_case> {};

// Each row is walked twice: once keeping the whole list, and once handing files to a hook as they
// are found. Both must give the same relative paths in the same order.
TEST_P(WalkTable, lists_what_it_should) {
    const walk_case& test = GetParam();
    walk_fixture tree;
    for (const made& item : test.tree) tree.make(item);
    walk_options options = defaults();
    // Applied after the defaults, so a row changes only what it names.
    if (test.adjust) test.adjust(options, tree.root());
    const walk_result result = walk_paths({tree.root()}, options);
    EXPECT_EQ(tree.relative(result), test.expected);
    // No row makes an unreadable folder or sets a stop flag, so both must stay clear.
    EXPECT_TRUE(result.unreadable.empty());
    EXPECT_FALSE(result.stopped);
    // A list kept whole holds no folder open.
    for (const walked_file& listed : result.files) EXPECT_EQ(listed.folder, nullptr) << listed.shown;

    // Handed over one by one as they are found: the same files, places and names.
    walk_result streamed;
    walk_hooks hooks;
    // Each file is moved out of the walk into `streamed`, so the walk keeps none of them.
    hooks.take = [&](walked_file&& found) { streamed.files.push_back(std::move(found)); };
    // With a `take` hook the returned list stays empty, because every file went to the hook
    // instead.
    EXPECT_TRUE(walk_paths({tree.root()}, options, hooks).files.empty());
    EXPECT_EQ(tree.relative(streamed), test.expected);
}

// Test names come from the titles, so each title must be unique and made only of letters, digits
// and underscores.
INSTANTIATE_TEST_SUITE_P(cases, WalkTable, ::testing::ValuesIn(walk_cases()),
                         [](const auto& info) { return std::string(info.param.title); });

// Files handed over keep their folders open only while few enough are: with a low limit
// on open files, the files of later folders come without theirs, and the folders held
// open stay within the walk's share of the limit.
TEST(Walk, folders_handed_over_open_stay_within_a_share_of_the_open_file_limit) {
    walk_fixture tree;
    // Sixty folders with one file each: far more than the 64 / 4 = 16 folders that the walk's
    // share of the lowered limit allows open.
    constexpr int folders = 60;
    for (int k = 0; k < folders; ++k) tree.make(file("d" + std::to_string(k) + "/f"));
    struct rlimit was {};
    ASSERT_EQ(::getrlimit(RLIMIT_NOFILE, &was), 0);
    struct rlimit low = was;
    // Only the soft limit is lowered; the hard limit stays, so the old value can be set back
    // afterwards.
    low.rlim_cur = 64;
    ASSERT_EQ(::setrlimit(RLIMIT_NOFILE, &low), 0);
    std::vector<walked_file> handed;
    walk_hooks hooks;
    hooks.take = [&](walked_file&& found) {
        handed.push_back(std::move(found));
        // With the limit at 64 this allows 64 / 4 + 2 = 18 folders open at once, checked as each
        // file arrives.
        EXPECT_LE(walk_folder_fd::open_count(), 64u / 4 + 2);  // the share, the walked folder and one more level
    };
    walk_paths({tree.root()}, defaults(), hooks);
    // Restored before the remaining ASSERTs, so a failing check below cannot leave the process
    // with the low limit.
    ASSERT_EQ(::setrlimit(RLIMIT_NOFILE, &was), 0);
    ASSERT_EQ(handed.size(), static_cast<size_t>(folders));
    // The first file still holds its folder open, but by the last the share is used up by the
    // folders kept alive in `handed`, so it comes without one.
    EXPECT_NE(handed.front().folder, nullptr);
    EXPECT_EQ(handed.back().folder, nullptr);
    handed.clear();
    // After every handed file is dropped, no folder stays open, so each file owns the open folder
    // it carries.
    EXPECT_EQ(walk_folder_fd::open_count(), 0u);
}

TEST(Walk, gives_resolved_full_paths_sizes_and_named_files_unfiltered) {
    walk_fixture tree;
    tree.make(file("sub/a", "12345"));
    tree.make(file("bin", "\x01"));
    // "named" is a link to the walked folder, so the shown paths go through it while the full
    // paths resolve past it.
    fs::create_directory_symlink(tree.root(), tree.place / "named");
    walk_options options;
    options.measure_sizes = true;
    // "!bin" would leave out bin, and its \x01 byte would mark it binary. It is still taken
    // because it is named directly.
    options.globs = {"!bin"};
    // The trailing slash lets "sub", "bin" and "sub/a" be appended directly.
    const std::string shown = tree.place / "named/";
    // "sub/a" is reached twice, once by walking "sub" and once by name, yet only two files come
    // back: sub/a once, then bin.
    const walk_result result = walk_paths({shown + "sub", shown + "bin", shown + "sub/a"}, options);
    ASSERT_EQ(result.files.size(), 2u);
    EXPECT_EQ(result.files[0].shown, shown + "sub/a");
    EXPECT_EQ(result.files[0].full, fs::canonical(tree.root()).string() + "/sub/a");
    // Five bytes of "12345", filled in because measure_sizes is set.
    EXPECT_EQ(result.files[0].size, 5u);
    EXPECT_EQ(result.files[1].shown, shown + "bin");  // named: neither glob nor binary rule applies
}

TEST(Walk, stop_flag_ends_the_walk_and_progress_is_reported) {
    walk_fixture tree;
    for (int k = 0; k < 600; ++k) tree.make(file("d/f" + std::to_string(k)));
    std::atomic<bool> stop{false};
    size_t reported = 0;
    walk_hooks hooks;
    hooks.stop = &stop;
    // Sets the stop flag from the first progress report, so the walk ends soon after.
    hooks.progress = [&](size_t found) {
        reported = found;
        stop = true;
    };
    // The same root is given twice; stopping must also keep the second path from being walked.
    const walk_result result = walk_paths({tree.root(), tree.root()}, walk_options{}, hooks);
    EXPECT_TRUE(result.stopped);
    EXPECT_GT(reported, 0u);
    // Every file kept was counted in the last report, so nothing is added after the stop is seen.
    EXPECT_EQ(result.files.size(), reported);
}

// Folders the walk cannot read are reported and the rest is still walked. Run by root,
// the walk drops to an unprivileged user in a child process, since root reads everything.
TEST(Walk, unreadable_folders_are_reported) {
    walk_fixture tree;
    tree.make(file("a/x"));
    tree.make(file("locked/y"));
    tree.make(file("z"));
    // `place` is opened to all users, so a child process running as another user can reach the
    // tree.
    fs::permissions(tree.place.path(), fs::perms::all);
    // No permissions at all, so even the folder's owner cannot list it.
    fs::permissions(tree.root() + "/locked", fs::perms::none);

    int channel[2];
    ASSERT_EQ(::pipe(channel), 0);
    const pid_t child = ::fork();
    if (child == 0) {
        ::close(channel[0]);
        // The group is dropped before the user id, because once the user id is dropped setgid is
        // no longer allowed. Exit code 3 makes the parent's status check fail.
        if (::geteuid() == 0 && (::setgid(65534) != 0 || ::setuid(65534) != 0)) ::_exit(3);
        const walk_result result = walk_paths({tree.root()}, walk_options{});
        std::string report;
        // substr keeps the leading slash: "/a/x" rather than "a/x".
        for (const auto& found : result.files) report += "file " + found.shown.substr(tree.root().size()) + "\n";
        for (const auto& folder : result.unreadable) report += "unreadable " + folder.shown.substr(tree.root().size()) + "\n";
        (void)!::write(channel[1], report.data(), report.size());
        ::_exit(0);
    }
    ::close(channel[1]);
    std::string report;
    char block[256];
    // Reads until end of file, which comes once the child exits, because the parent closed its own
    // copy of the write end.
    for (ssize_t n; (n = ::read(channel[0], block, sizeof block)) > 0;) report.append(block, n);
    ::close(channel[0]);
    int status = 0;
    ::waitpid(child, &status, 0);
    // Permissions are given back before the checks, so the temporary folder can still be removed
    // if an assertion fails.
    fs::permissions(tree.root() + "/locked", fs::perms::owner_all);
    ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    // Files come first in walk order, then unreadable folders; "z" is still found after "locked"
    // was refused.
    EXPECT_EQ(report, "file /a/x\nfile /z\nunreadable /locked\n");
}

}  // namespace
