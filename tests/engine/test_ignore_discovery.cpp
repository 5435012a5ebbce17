// Finding the ignore rules a walked folder inherits: the global excludes file from the
// user's git configuration, and the rules of the repository above the folder.
#include <gtest/gtest.h>
#include <stdlib.h>

#include <filesystem>
#include <string>
#include <vector>

#include "walk/ignore_discovery.h"
#include "temp_folder.h"

namespace fs = std::filesystem;
using engine_test::temp_folder;

namespace {

// Points HOME and XDG_CONFIG_HOME into a temporary folder while it lives.
class private_home {
public:
    private_home() : old_home_(value_of("HOME")), old_config_(value_of("XDG_CONFIG_HOME")) {
        fs::create_directories(folder_ / ".config/git");
        setenv("HOME", folder_.path().c_str(), 1);
        setenv("XDG_CONFIG_HOME", (folder_ / ".config").c_str(), 1);
    }
    ~private_home() {
        setenv("HOME", old_home_.c_str(), 1);
        setenv("XDG_CONFIG_HOME", old_config_.c_str(), 1);
    }
    const temp_folder& folder() const { return folder_; }

private:
    static std::string value_of(const char* name) {
        const char* value = getenv(name);
        return value ? value : "";
    }
    std::string old_home_, old_config_;
    temp_folder folder_;
};

TEST(IgnoreDiscovery, GlobalExcludesFileFromTheGitConfiguration) {
    struct case_row {
        const char* name;
        std::string xdg_config, home_config;
        std::string expected;  // below the private home; "" for none
    } cases[] = {
        {"default", "", "", ".config/git/ignore"},
        {"xdg_config", "[core]\n\texcludesfile = /x/ignores\n", "", "/x/ignores"},
        {"home_config_wins", "[core]\nexcludesFile=/x/a\n", "[core]\n  excludesFile = /x/b\n", "/x/b"},
        {"quoted_and_home", "", "[Core]\n\tExcludesFile = \"~/mine\"\n", "~/mine"},
        {"other_section", "", "[user]\n\texcludesFile = /x/c\n[core]\n\teditor = vi\n", ".config/git/ignore"},
        {"comments", "", "# [core]\n[core]\n; excludesFile = /x/d\n", ".config/git/ignore"},
    };
    for (const case_row& row : cases) {
        private_home home;
        if (!row.xdg_config.empty()) home.folder().write(".config/git/config", row.xdg_config);
        if (!row.home_config.empty()) home.folder().write(".gitconfig", row.home_config);
        std::string expected = row.expected;
        if (expected.starts_with("~/")) expected = home.folder().path() + expected.substr(1);
        else if (!expected.starts_with("/")) expected = home.folder() / expected;
        EXPECT_EQ(global_excludes_file(), expected) << row.name;
    }
}

TEST(IgnoreDiscovery, RulesFromTheRepositoryAboveAndNoneOutsideOne) {
    private_home home;
    home.folder().write(".config/git/ignore", "*.global\n");
    temp_folder tree;
    fs::create_directories(tree / "repo/.git/info");
    fs::create_directories(tree / "repo/a/b");
    fs::create_directories(tree / "plain/a");
    tree.write("repo/.git/info/exclude", "*.exclude\n");
    tree.write("repo/.gitignore", "*.root\n");
    tree.write("repo/a/.gitignore", "*.a\n");
    tree.write("repo/a/b/.gitignore", "*.own\n");  // the walk reads the folder's own
    tree.write(".gitignore", "*.above\n");          // above the repository: never read

    const auto judged = [](const std::vector<inherited_ignore>& levels, const std::string& name) {
        for (auto level = levels.rbegin(); level != levels.rend(); ++level) {
            const auto said = level->rules.judge(level->above + name, name, false);
            if (said != ignore_rules::verdict::none) return said == ignore_rules::verdict::ignored;
        }
        return false;
    };
    const std::vector<inherited_ignore> below = inherited_ignores(tree / "repo/a/b");
    ASSERT_EQ(below.size(), 4u);
    EXPECT_EQ(below.front().above, "a/b/");
    for (const char* name : {"x.global", "x.exclude", "x.root", "x.a"}) EXPECT_TRUE(judged(below, name)) << name;
    for (const char* name : {"x.own", "x.above", "x.c"}) EXPECT_FALSE(judged(below, name)) << name;

    // At the root only the global file is inherited: the walk reads the root's own files.
    const std::vector<inherited_ignore> at_root = inherited_ignores(tree / "repo");
    ASSERT_EQ(at_root.size(), 1u);
    EXPECT_EQ(at_root.front().above, "");
    EXPECT_TRUE(judged(at_root, "x.global"));

    EXPECT_TRUE(inherited_ignores(tree / "plain/a").empty());
}

// A linked worktree's .git is a file naming its git folder, whose commondir leads to the
// folder that holds info/exclude; at the worktree's root the walk cannot read that itself.
TEST(IgnoreDiscovery, ALinkedWorktreeFindsTheSharedExcludeFile) {
    private_home home;
    temp_folder tree;
    fs::create_directories(tree / "main/.git/info");
    fs::create_directories(tree / "main/.git/worktrees/w");
    fs::create_directories(tree / "w/sub");
    tree.write("main/.git/info/exclude", "*.exclude\n");
    tree.write("main/.git/worktrees/w/commondir", "../..\n");
    tree.write("w/.git", "gitdir: " + (tree / "main/.git/worktrees/w") + "\n");
    for (const std::string folder : {"w", "w/sub"}) {
        const std::vector<inherited_ignore> levels = inherited_ignores(tree / folder);
        ASSERT_EQ(levels.size(), 1u) << folder;
        EXPECT_EQ(levels.front().rules.judge(levels.front().above + "x.exclude", "x.exclude", false),
                  ignore_rules::verdict::ignored)
            << folder;
    }
}

}  // namespace
