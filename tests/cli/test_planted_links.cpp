// What another user may plant cannot lead a run elsewhere: a walked name swapped for a
// link out of the tree while the run goes on is neither read nor written through; links
// planted in an output tree are refused; outputs keep their input's permissions; and a
// run as root keeps the attributes only root may set.
#include <sys/stat.h>
#include <sys/wait.h>
#include <sys/xattr.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <ostream>
#include <string>
#include <vector>

#include "cli_harness.h"

namespace fs = std::filesystem;

namespace {

// Whether the process `child` has ended (it is left for the harness to reap).
bool ended(pid_t child) {
    siginfo_t info{};
    return ::waitid(P_PID, static_cast<id_t>(child), &info, WEXITED | WNOHANG | WNOWAIT) != 0 || info.si_pid == child;
}

struct race_case {
    const char* title;
    std::vector<std::string> options;
};
void PrintTo(const race_case& row, std::ostream* out) { *out << row.title; }

class SwappedWhileRunning : public CliTest, public ::testing::WithParamInterface<race_case> {};

}  // namespace

// Another user swaps a listed file back and forth between a file of theirs and a link to
// a secret outside the tree while the run lists and searches: the secret is never
// written, never copied into an output, and its found places are never reported (its
// "needle" stands where the tree's files have none).
TEST_P(SwappedWhileRunning, SecretOutsideIsNeverReadOrWritten) {
    const std::string secret_text = std::string(100, '-') + "needle secret\n";
    write_file("outside/secret.txt", secret_text);
    for (int k = 0; k < 300; ++k) write_file("tree/f" + std::to_string(1000 + k) + ".txt", "needle\n");
    write_file("tree/zzz.txt", "needle\n");
    const std::string listed = at("tree/zzz.txt"), secret = at("outside/secret.txt");
    fs::create_directories(at("staging"));
    const std::string as_link = at("staging/link"), as_file = at("staging/file");
    int swaps = 0;
    while_running = [&](pid_t child) {
        while (!ended(child)) {
            const bool to_link = swaps++ % 2 == 0;
            if (to_link) {
                ::symlink(secret.c_str(), as_link.c_str());
                std::rename(as_link.c_str(), listed.c_str());
            } else {
                write_file("staging/file", "needle\n");
                std::rename(as_file.c_str(), listed.c_str());
            }
        }
    };
    std::vector<std::string> args = {"-f", "needle", "-r", "NEW"};
    args.insert(args.end(), GetParam().options.begin(), GetParam().options.end());
    args.push_back("tree");
    const run_result result = run(args);
    // A name found swapped fails "changed since listing", which makes the exit status 2.
    ASSERT_LE(result.status, 2) << result.err;
    EXPECT_GT(swaps, 1);
    EXPECT_EQ(read_file("outside/secret.txt"), secret_text);
    EXPECT_EQ(result.out.find("\tA\t100\t"), std::string::npos) << result.out;
    if (!exists("out")) return;
    for (const auto& entry : fs::recursive_directory_iterator(at("out"))) {
        if (entry.is_regular_file()) {
            EXPECT_EQ(read_file(entry.path()).find("secret"), std::string::npos) << entry.path();
        }
    }
}

INSTANTIATE_TEST_SUITE_P(rows, SwappedWhileRunning,
                         ::testing::Values(race_case{"in_place", {"-i"}}, race_case{"output_folder", {"-o", "out"}},
                                           race_case{"dry_run", {"-n"}}),
                         [](const auto& info) { return std::string(info.param.title); });

namespace {

struct planted_case {
    const char* title;
    // Where the link stands: "top" for the first level below the output folder, else the
    // path below the output folder's mirror of the input's folder ("" for that folder
    // itself, the output file's name for a file link).
    std::string at_level;
    bool file_link;
    const char* reason;
};
void PrintTo(const planted_case& row, std::ostream* out) { *out << row.title; }

class PlantedInOutputTree : public CliTest, public ::testing::WithParamInterface<planted_case> {};

}  // namespace

// The output folder is one another user may write (a shared temporary folder). Where they
// planted a link to the victim's folder or file at any level of the output tree, the
// output fails with the reason and nothing of the victim's changes.
TEST_P(PlantedInOutputTree, LinkIsRefusedAndVictimUntouched) {
    const planted_case& row = GetParam();
    write_file("in/deep/settings.conf", "needle=1\n");
    write_file("victim/keep/settings.conf", "mine\n");
    write_file("victim/settings.conf", "mine\n");
    const std::vector<std::string> victim_before = files_below("victim");
    fs::create_directories(at("shared"));
    // The mirror of the input's folder below the output folder: in/deep, as named.
    const std::string mirror = at("shared/in/deep");
    const std::string link = row.at_level == "top" ? at("shared/in") : mirror + row.at_level;
    fs::create_directories(fs::path(link).parent_path());
    fs::create_symlink(row.file_link ? at("victim/settings.conf") : at("victim/keep"), link);

    const run_result result = run({"-f", "needle", "-r", "gotcha", "-o", "shared", "in"});
    EXPECT_EQ(result.status, 2) << result.err;
    EXPECT_NE(result.out.find(std::string("FAIL\tin/deep/settings.conf\t") + row.reason), std::string::npos) << result.out;
    EXPECT_EQ(files_below("victim"), victim_before);
    EXPECT_EQ(read_file("victim/keep/settings.conf"), "mine\n");
    EXPECT_EQ(read_file("victim/settings.conf"), "mine\n");
    EXPECT_TRUE(fs::is_symlink(link));
}

INSTANTIATE_TEST_SUITE_P(
    rows, PlantedInOutputTree,
    ::testing::Values(planted_case{"folder_link_at_the_top", "top", false, "output folder is a link"},
                      planted_case{"folder_link_for_the_files_folder", "", false, "output folder is a link"},
                      planted_case{"file_link_at_the_output", "/settings.conf", true, "output is a link"}),
    [](const auto& info) { return std::string(info.param.title); });

namespace {

struct mode_case {
    const char* title;
    mode_t mode;
};
void PrintTo(const mode_case& row, std::ostream* out) { *out << row.title; }

class OutputKeepsMode : public CliTest, public ::testing::WithParamInterface<mode_case> {};

mode_t mode_of(const std::string& path) {
    struct stat status {};
    return ::stat(path.c_str(), &status) == 0 ? status.st_mode & 07777 : 0;
}

}  // namespace

// A private file stays private and a script keeps its run bit, in an output folder as
// over the input.
TEST_P(OutputKeepsMode, InputModeIsKept) {
    write_file("in/f", "needle\n");
    ASSERT_EQ(::chmod(at("in/f").c_str(), GetParam().mode), 0);
    const run_result to_folder = run({"-f", "needle", "-r", "pin", "-o", "out", "in"});
    EXPECT_EQ(to_folder.status, 0) << to_folder.err;
    EXPECT_EQ(mode_of(at("out/in/f")), GetParam().mode);
    const run_result in_place = run({"-f", "needle", "-r", "pin", "-i", "in"});
    EXPECT_EQ(in_place.status, 0) << in_place.err;
    EXPECT_EQ(mode_of(at("in/f")), GetParam().mode);
}

INSTANTIATE_TEST_SUITE_P(rows, OutputKeepsMode,
                         ::testing::Values(mode_case{"private_0600", 0600}, mode_case{"script_0755", 0755},
                                           mode_case{"group_0640", 0640}),
                         [](const auto& info) { return std::string(info.param.title); });

namespace {

std::string attribute(const std::string& path, const char* name) {
    char value[256];
    const ssize_t size = ::getxattr(path.c_str(), name, value, sizeof value);
    return size < 0 ? std::string() : std::string(value, static_cast<size_t>(size));
}

}  // namespace

// Root's run keeps a binary's capability and the trusted attributes, both over the input
// and in an output folder.
TEST_F(CliTest, RootKeepsSecurityAndTrustedAttributes) {
    if (::geteuid() != 0) GTEST_SKIP() << "only root may set security and trusted attributes";
    write_file("in/tool", "needle\n");
    const std::string tool = at("in/tool");
    if (std::system(("setcap cap_net_raw+ep '" + tool + "' 2>/dev/null").c_str()) != 0)
        GTEST_SKIP() << "setcap is missing or the file system holds no capabilities";
    ASSERT_EQ(::setxattr(tool.c_str(), "trusted.gk", "kept", 4, 0), 0);
    const std::string capability = attribute(tool, "security.capability");
    ASSERT_FALSE(capability.empty());

    const run_result to_folder = run({"-f", "needle", "-r", "pin", "-o", "out", "in"});
    EXPECT_EQ(to_folder.status, 0) << to_folder.err;
    const run_result in_place = run({"-f", "needle", "-r", "pin", "-i", "in"});
    EXPECT_EQ(in_place.status, 0) << in_place.err;
    for (const std::string& written : {at("out/in/tool"), tool}) {
        EXPECT_EQ(read_file(written), "pin\n") << written;
        EXPECT_EQ(attribute(written, "security.capability"), capability) << written;
        EXPECT_EQ(attribute(written, "trusted.gk"), "kept") << written;
    }
}

// An output written by root belongs to its input's owner and group, as over the input.
TEST_F(CliTest, RootGivesTheOutputItsInputsOwner) {
    if (::geteuid() != 0) GTEST_SKIP() << "only root may give a file away";
    write_file("in/theirs", "needle\n");
    ASSERT_EQ(::chown(at("in/theirs").c_str(), 65534, 65534), 0);
    ASSERT_EQ(::chmod(at("in/theirs").c_str(), 0640), 0);
    const run_result result = run({"-f", "needle", "-r", "pin", "-o", "out", "in"});
    EXPECT_EQ(result.status, 0) << result.err;
    struct stat written {};
    ASSERT_EQ(::stat(at("out/in/theirs").c_str(), &written), 0);
    EXPECT_EQ(written.st_uid, 65534u);
    EXPECT_EQ(written.st_gid, 65534u);
    EXPECT_EQ(written.st_mode & 07777, 0640u);
}
