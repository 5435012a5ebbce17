// What gravelkin trusts of the undo journals: only folders of the user's own that nobody
// else may write, reached without links; files in them that are regular files (a FIFO is
// refused at once); manifests whose every line is whole. And walks leave the journals alone.
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "cli_harness.h"

namespace fs = std::filesystem;

namespace {

// No run below may wait on anything: one that does is ended and fails.
const std::vector<std::string> within_a_minute = {"/usr/bin/timeout", "60"};
constexpr int timed_out = 124;

class UndoTrust : public CliTest {
protected:
    void SetUp() override {
        CliTest::SetUp();
        run_through = within_a_minute;
    }

    std::string journals() const { return home + "/.local/state/gravelkin/undo"; }

    std::vector<std::string> jobs() const {
        std::vector<std::string> names;
        std::error_code missing;
        for (const auto& item : fs::directory_iterator(journals(), missing))
            if (!item.path().filename().string().starts_with(".")) names.push_back(item.path().filename());
        std::sort(names.begin(), names.end());
        return names;
    }

    // One in-place job over a.txt ("alpha" to "omega"): its id.
    std::string one_job() {
        write_file("a.txt", "alpha");
        EXPECT_EQ(run({"-q", "-i", "-f", "alpha", "-r", "omega", "a.txt"}).status, 0);
        const auto made = jobs();
        EXPECT_EQ(made.size(), 1u);
        return made.empty() ? std::string() : made.back();
    }
};

// A journal's file replaced by a FIFO: nothing waits on it. The size record is passed over
// (the journal is measured instead); the old bytes and the manifest are refused.
struct fifo_case {
    const char* name;
    const char* file;
    std::vector<std::string> args;  // "JOB" stands for the job's id
    int status;
    const char* said;  // on standard output or error
};
void PrintTo(const fifo_case& row, std::ostream* out) { *out << row.name; }

class JournalFifo : public UndoTrust, public ::testing::WithParamInterface<fifo_case> {};

TEST_P(JournalFifo, is_refused_at_once) {
    const fifo_case& row = GetParam();
    const std::string id = one_job();
    ASSERT_FALSE(id.empty());
    const std::string file = journals() + "/" + id + "/" + row.file;
    fs::remove(file);
    ASSERT_EQ(::mkfifo(file.c_str(), 0600), 0);
    write_file("b.txt", "alpha");

    std::vector<std::string> args = row.args;
    std::replace(args.begin(), args.end(), std::string("JOB"), id);
    const run_result result = run(args);
    EXPECT_NE(result.status, timed_out) << "waited on the FIFO";
    EXPECT_EQ(result.status, row.status) << result.err;
    EXPECT_NE((result.out + result.err).find(row.said), std::string::npos) << result.out << result.err;
    EXPECT_EQ(read_file("a.txt"), "omega");
}

INSTANTIATE_TEST_SUITE_P(
    Rows, JournalFifo,
    ::testing::Values(
        fifo_case{"SizeRecordAtTheNextInPlaceJob", "size", {"-i", "-v", "-f", "alpha", "-r", "omega", "b.txt"}, 0,
                  "b.txt"},
        fifo_case{"OldBytesAtUndo", "old-1", {"--undo"}, 2, "backup damaged"},
        fifo_case{"ManifestAtUndo", "manifest", {"--undo", "JOB"}, 2, "cannot read journal"},
        fifo_case{"ManifestAtListing", "manifest", {"--list-undo"}, 2, "manifest is not a regular file"}),
    [](const ::testing::TestParamInfo<fifo_case>& info) { return info.param.name; });

// A manifest with a damaged line: the whole job is refused, the line named, and no file is
// touched. The line replaces the job's "file" line (line 4) or is added after it.
struct damaged_line_case {
    const char* name;
    bool replaces_file_line;
    std::string line;  // "HASH" stands for the digest of what a.txt holds now
    const char* said;
};
void PrintTo(const damaged_line_case& row, std::ostream* out) { *out << row.name; }

class DamagedManifest : public UndoTrust, public ::testing::WithParamInterface<damaged_line_case> {};

TEST_P(DamagedManifest, refuses_the_job_naming_the_line) {
    const damaged_line_case& row = GetParam();
    const std::string id = one_job();
    ASSERT_FALSE(id.empty());
    const std::string manifest = journals() + "/" + id + "/manifest";
    std::vector<std::string> lines;
    {
        std::ifstream in(manifest);
        for (std::string line; std::getline(in, line);) lines.push_back(line);
    }
    ASSERT_GE(lines.size(), 4u);
    ASSERT_TRUE(lines[3].starts_with("file 1 ")) << lines[3];
    const std::string file_line = lines[3];
    std::string damaged = row.line;
    if (const size_t at = damaged.find("HASH"); at != std::string::npos) {
        // The new file's digest, as the job listed it: the line then says "restore a.txt".
        std::vector<std::string> words;
        size_t from = 0;
        for (int k = 0; k < 8; ++k) {
            const size_t space = file_line.find(' ', from);
            words.push_back(file_line.substr(from, space - from));
            from = space + 1;
        }
        damaged.replace(at, 4, words[7]);
    }
    if (row.replaces_file_line)
        lines[3] = damaged;
    else
        lines.insert(lines.begin() + 4, damaged);
    {
        std::ofstream out(manifest, std::ios::trunc);
        for (const std::string& line : lines) out << line << "\n";
    }
    const std::string named = "manifest line " + std::string(row.replaces_file_line ? "4" : "5") + ": ";

    for (const std::vector<std::string>& args :
         {std::vector<std::string>{"--undo"}, {"--undo", id}, {"--list-undo"}}) {
        const run_result result = run(args);
        EXPECT_EQ(result.status, 2) << args.back();
        EXPECT_NE(result.err.find(named + row.said), std::string::npos) << args.back() << ": " << result.err;
        EXPECT_EQ(result.out.find("Restored"), std::string::npos) << result.out;
    }
    EXPECT_EQ(read_file("a.txt"), "omega");
}

INSTANTIATE_TEST_SUITE_P(
    Rows, DamagedManifest,
    ::testing::Values(
        damaged_line_case{"FileLineCutShort", true, "file 1 5 0", "cut short"},
        damaged_line_case{"FileLineWithoutItsHashes", true, "file 1 5 0 x 5 0 y /a.txt", "cut short or damaged"},
        damaged_line_case{"RelativePath", true,
                          "file 1 5 0 " + std::string(64, '0') + " 5 0 HASH a.txt", "a relative path"},
        damaged_line_case{"OverlongLine", false, "command " + std::string(70000, 'x'), "too long"},
        damaged_line_case{"MarkOfNoListedFile", false, "restored 7", "no such file listed"},
        damaged_line_case{"UnknownLine", false, "garbage", "not a journal line"},
        damaged_line_case{"RenameOfARelativePath", false, "rename 9 a.txt\t/b.txt", "a relative path"},
        damaged_line_case{"RenameWithoutItsNewPath", false, "rename 9 /a.txt", "cut short"},
        damaged_line_case{"MarkOfNoListedRename", false, "renamed 9", "no such rename listed"},
        damaged_line_case{"FileListedTwice", false,
                          "file 1 5 0 " + std::string(64, '0') + " 5 0 HASH /x", "a file listed twice"}),
    [](const ::testing::TestParamInfo<damaged_line_case>& info) { return info.param.name; });

// A last line without its line end is what a kill leaves of a write cut off: passed over.
TEST_F(UndoTrust, ALastLineWithoutItsEndIsPassedOver) {
    const std::string id = one_job();
    ASSERT_FALSE(id.empty());
    std::ofstream(journals() + "/" + id + "/manifest", std::ios::app) << "file 2 3 0 ab";
    const run_result undone = run({"--undo"});
    EXPECT_EQ(undone.status, 0) << undone.err;
    EXPECT_EQ(read_file("a.txt"), "alpha");
}

// 100,000 files listed: the manifest is read in one pass, whatever its length. (Read line
// by line with a search of every earlier entry per mark, it took 36 s to list.)
#ifdef GK_SANITIZED
constexpr double checked_slowdown = 10;  // the sanitizers' cost, not the reading's
#else
constexpr double checked_slowdown = 1;
#endif

TEST_F(UndoTrust, AManifestOfAHundredThousandFilesIsReadInLinearTime) {
    const std::string id = "20260101-000000-000000";
    fs::create_directories(journals() + "/" + id);
    {
        std::ofstream out(journals() + "/" + id + "/manifest");
        out << "gravelkin-undo 1\ndate 2026-01-01T00:00:00Z\ncommand gravelkin -i -f a -r b .\n";
        const std::string hash(64, 'a');
        for (int k = 1; k <= 100000; ++k)
            out << "file " << k << " 10 0 " << hash << " 10 0 " << hash << " " << work << "/gone/f" << k << "\n";
        for (int k = 1; k <= 100000; ++k) out << "replaced " << k << "\n";
    }
    const auto started = std::chrono::steady_clock::now();
    const run_result listed = run({"--list-undo"});
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
    EXPECT_EQ(listed.status, 0) << listed.err;
    EXPECT_NE(listed.out.find("\t100000 files\t"), std::string::npos) << listed.out.substr(0, 200);
    EXPECT_LT(seconds, 1.0 * checked_slowdown);

    // Every file is gone: each is told "changed since finish", one pass over the list.
    const auto undo_started = std::chrono::steady_clock::now();
    const run_result undone = run({"-q", "--undo"});
    const double undo_seconds =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - undo_started).count();
    EXPECT_EQ(undone.status, 2);
    EXPECT_EQ(std::count(undone.out.begin(), undone.out.end(), '\n'), 100000);
    EXPECT_LT(undo_seconds, 10.0 * checked_slowdown);
}

// The undo folder another user could have planted, or may write: with XDG_STATE_HOME in a
// shared folder, another user's journal would restore their bytes into the victim's file.
// Every use of the journals is refused, naming why; -i writes only with --no-backup.
struct unsafe_folder_case {
    const char* name;
    bool needs_root;
    void (*spoil)(const std::string& state);  // `state` holds gravelkin/undo
    const char* said;
};
void PrintTo(const unsafe_folder_case& row, std::ostream* out) { *out << row.name; }

// A user of the system made for the test (needs root), removed again when it goes; what
// it owns stays owned by its number.
struct second_user {
    static constexpr const char* name = "gk_state28_1";
    uid_t uid = uid_t(-1);
    second_user() {
        if (std::system("/usr/sbin/useradd -M -N -r -s /usr/sbin/nologin gk_state28_1 2>/dev/null") != 0 &&
            !::getpwnam(name))
            return;
        if (const passwd* user = ::getpwnam(name)) uid = user->pw_uid;
    }
    ~second_user() { [[maybe_unused]] const int removed = std::system("/usr/sbin/userdel gk_state28_1 2>/dev/null"); }
    second_user(const second_user&) = delete;
    second_user& operator=(const second_user&) = delete;
};

class UnsafeUndoFolder : public UndoTrust, public ::testing::WithParamInterface<unsafe_folder_case> {};

std::string sha256_of(const std::string& path) {
    const std::string command = "/usr/bin/sha256sum '" + path + "'";
    FILE* pipe = ::popen(command.c_str(), "r");
    char digest[65] = {};
    const bool read = pipe && std::fread(digest, 1, 64, pipe) == 64;
    if (pipe) ::pclose(pipe);
    return read ? std::string(digest) : std::string();
}

TEST_P(UnsafeUndoFolder, refuses_every_journal_and_writes_in_place_only_without_backup) {
    const unsafe_folder_case& row = GetParam();
    if (row.needs_root && ::geteuid() != 0) GTEST_SKIP() << "giving a folder to another user needs root";
    const std::string shared = root + "/shared", state = shared + "/state";
    fs::create_directories(state);
    ASSERT_EQ(::chmod(shared.c_str(), 01777), 0);
    environment.emplace_back("XDG_STATE_HOME", state);

    // The planted journal: "restore" the victim's file with the planter's bytes.
    const std::string victim = home + "/.profile";
    write_file(victim, "the victim's own\n");
    const std::string planted = state + "/gravelkin/undo/20260101-000000-000000";
    const std::string theirs = "planted bytes\n";
    write_file(planted + "/old-1", theirs);
    write_file(planted + "/manifest", "gravelkin-undo 1\ndate 2026-01-01T00:00:00Z\ncommand x\nfile 1 " +
                                          std::to_string(theirs.size()) + " 0 " + sha256_of(planted + "/old-1") +
                                          " 17 0 " + sha256_of(victim) + " " + victim + "\nreplaced 1\n");
    ASSERT_EQ(::chmod((state + "/gravelkin").c_str(), 0700), 0);
    ASSERT_EQ(::chmod((state + "/gravelkin/undo").c_str(), 0700), 0);
    row.spoil(state);

    for (const std::vector<std::string>& args : {std::vector<std::string>{"--undo"},
                                                 {"--undo", "20260101-000000-000000"},
                                                 {"--list-undo"}}) {
        const run_result refused = run(args);
        EXPECT_EQ(refused.status, 2) << args.back();
        EXPECT_NE(refused.err.find("journals refused: "), std::string::npos) << refused.err;
        EXPECT_NE(refused.err.find(row.said), std::string::npos) << refused.err;
        EXPECT_EQ(refused.out, "");
    }
    EXPECT_EQ(read_file(victim), "the victim's own\n");

    write_file("a.txt", "alpha");
    const run_result in_place = run({"-q", "-i", "-f", "alpha", "-r", "omega", "a.txt"});
    EXPECT_EQ(in_place.status, 2);
    EXPECT_NE(in_place.err.find("cannot keep backups: "), std::string::npos) << in_place.err;
    EXPECT_NE(in_place.err.find(row.said), std::string::npos) << in_place.err;
    EXPECT_EQ(read_file("a.txt"), "alpha");
    EXPECT_EQ(run({"-q", "-i", "--no-backup", "-f", "alpha", "-r", "omega", "a.txt"}).status, 0);
    EXPECT_EQ(read_file("a.txt"), "omega");
    EXPECT_EQ(read_file(planted + "/old-1"), theirs);
}

INSTANTIATE_TEST_SUITE_P(
    Rows, UnsafeUndoFolder,
    ::testing::Values(
        unsafe_folder_case{"StateFolderOfAnotherUser", true,
                           [](const std::string& state) {
                               const second_user planter;
                               ASSERT_NE(planter.uid, uid_t(-1)) << "no user could be made";
                               for (const auto& item : fs::recursive_directory_iterator(state + "/gravelkin"))
                                   ASSERT_EQ(::lchown(item.path().c_str(), planter.uid, planter.uid), 0);
                               ASSERT_EQ(::lchown((state + "/gravelkin").c_str(), planter.uid, planter.uid), 0);
                           },
                           "owned by another user"},
        unsafe_folder_case{"StateFolderWorldWritable", false,
                           [](const std::string& state) {
                               ASSERT_EQ(::chmod((state + "/gravelkin").c_str(), 0777), 0);
                           },
                           "gravelkin is writable by other users"},
        unsafe_folder_case{"UndoFolderGroupWritable", false,
                           [](const std::string& state) {
                               ASSERT_EQ(::chmod((state + "/gravelkin/undo").c_str(), 0770), 0);
                           },
                           "undo is writable by other users"},
        unsafe_folder_case{"UndoFolderALink", false,
                           [](const std::string& state) {
                               fs::rename(state + "/gravelkin/undo", state + "/gravelkin/elsewhere");
                               fs::create_directory_symlink("elsewhere", state + "/gravelkin/undo");
                           },
                           "undo is a link or not a folder"}),
    [](const ::testing::TestParamInfo<unsafe_folder_case>& info) { return info.param.name; });

// An in-place job over a folder that holds journals leaves every one of them alone (the
// state folder itself, and a journal of another state folder, known by its manifest), and
// the earlier job can still be undone.
struct walked_journals_case {
    const char* name;
    const char* earlier_state;  // XDG_STATE_HOME of the earlier job, below HOME; "" for the usual
    const char* walked;         // below HOME
    int status;
};
void PrintTo(const walked_journals_case& row, std::ostream* out) { *out << row.name; }

class WalkedJournals : public UndoTrust, public ::testing::WithParamInterface<walked_journals_case> {};

TEST_P(WalkedJournals, are_left_alone) {
    const walked_journals_case& row = GetParam();
    const std::string earlier_state = *row.earlier_state ? home + "/" + row.earlier_state : "";
    if (!earlier_state.empty()) environment.emplace_back("XDG_STATE_HOME", earlier_state);
    write_file("a.txt", "alpha");
    ASSERT_EQ(run({"-q", "-i", "-f", "alpha", "-r", "omega", "a.txt"}).status, 0);
    environment.clear();
    const std::string undo = (earlier_state.empty() ? home + "/.local/state" : earlier_state) + "/gravelkin/undo";
    std::vector<std::pair<std::string, std::string>> kept;
    for (const auto& item : fs::recursive_directory_iterator(undo))
        if (item.is_regular_file()) kept.emplace_back(item.path(), read_file(item.path()));
    ASSERT_FALSE(kept.empty());

    write_file(home + "/notes.txt", "alpha notes");
    // Hidden folders (.local) are walked too, and every file is listed, written or not.
    const run_result walked = run({"-i", "--hidden", "-v", "-f", "alpha", "-r", "beta", home + "/" + row.walked});
    EXPECT_EQ(walked.status, row.status) << walked.out << walked.err;
    EXPECT_EQ(walked.out.find("/gravelkin/"), std::string::npos) << walked.out;
    for (const auto& [path, content] : kept) EXPECT_EQ(read_file(path), content) << path;

    if (!earlier_state.empty()) environment.emplace_back("XDG_STATE_HOME", earlier_state);
    const run_result undone = run({"-q", "--undo", fs::path(kept.front().first).parent_path().filename()});
    EXPECT_EQ(undone.status, 0) << undone.out << undone.err;
    EXPECT_EQ(read_file("a.txt"), "alpha");
}

INSTANTIATE_TEST_SUITE_P(
    Rows, WalkedJournals,
    ::testing::Values(walked_journals_case{"HomeHoldingTheStateFolder", "", "", 0},
                      walked_journals_case{"HomeHoldingAnotherStateFolder", "elsewhere", "", 0},
                      walked_journals_case{"TheStateFolderNamed", "", ".local/state/gravelkin", 1},
                      walked_journals_case{"AJournalNamed", "elsewhere", "elsewhere/gravelkin/undo", 1}),
    [](const ::testing::TestParamInfo<walked_journals_case>& info) { return info.param.name; });

}  // namespace
