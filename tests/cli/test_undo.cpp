// gravelkin --undo: every file an in-place run replaced gets its old bytes back, unless it
// has changed since; --list-undo, --no-backup and the pruning of old journals.
#include <sys/stat.h>

#include <algorithm>
#include <filesystem>
#include <sstream>

#include "cli_harness.h"

namespace {

namespace fs = std::filesystem;

// Fixture for the undo tests: beside the harness's run and file helpers it finds the journals a
// run leaves under the test's home and reads their permission bits.
class Undo : public CliTest {
protected:
    // The journal root these tests expect when XDG_STATE_HOME is not set; a test that sets it does
    // not look here.
    std::string journals() const { return home + "/.local/state/gravelkin/undo"; }

    // The job folders below the journal root, oldest first.
    std::vector<std::string> job_folders() const {
        std::vector<std::string> names;
        // With the error_code overload a root that does not exist yet gives no entries instead of
        // throwing, so the list is empty before the first in-place job.
        std::error_code missing;
        for (const auto& item : fs::directory_iterator(journals(), missing)) names.push_back(item.path().filename());
        // Sorting by name puts the oldest first because the ids are fixed-width date-time strings,
        // such as 20000101-000000-000000.
        std::sort(names.begin(), names.end());
        return names;
    }

    // Splits on '\n', so counting its result counts output lines; a last line without its end
    // still counts as one.
    static std::vector<std::string> lines_of(const std::string& text) {
        std::vector<std::string> lines;
        std::istringstream in(text);
        for (std::string line; std::getline(in, line);) lines.push_back(line);
        return lines;
    }

    static mode_t mode_of(const std::string& path) {
        struct stat status {};
        ::stat(path.c_str(), &status);
        // Keeps the permission, setuid, setgid and sticky bits and drops the file type; the stat
        // result is not checked, so a missing path reads as 0 from the zeroed struct.
        return status.st_mode & 07777;
    }
};

TEST_F(Undo, InPlaceThenUndoRestoresEveryFileWithItsMode) {
    // Names a line-based journal could mistake: a space, a newline, a backslash.
    const std::vector<std::pair<std::string, std::string>> files = {
        {"plain.txt", "alpha one\nalpha two\n"},
        {"d/with space.txt", "x alpha y"},
        {"d/new\nline.txt", "alpha"},
        {"d/back\\slash.txt", std::string("alpha\0bin\xff", 10)},
        {"untouched.txt", "no match here"},
    };
    for (const auto& [name, content] : files) write_file(name, content);
    // A mode other than the usual default, so the later check shows that undo restores it and not
    // just the bytes.
    ASSERT_EQ(::chmod(at("plain.txt").c_str(), 0640), 0);

    // untouched.txt holds no match, so the job replaces four files: plain.txt and the three under
    // d.
    const run_result replaced = run({"-q", "-i", "-f", "alpha", "-r", "omega", "plain.txt", "d", "untouched.txt"});
    ASSERT_EQ(replaced.status, 0) << replaced.err;
    ASSERT_EQ(read_file("plain.txt"), "omega one\nomega two\n");

    // One journal, private to the user.
    const auto jobs = job_folders();
    ASSERT_EQ(jobs.size(), 1u);
    // The job folder is private to the user, and each file in it can be read only by the user.
    EXPECT_EQ(mode_of(journals() + "/" + jobs[0]), 0700u);
    for (const auto& item : fs::directory_iterator(journals() + "/" + jobs[0]))
        EXPECT_EQ(mode_of(item.path()), 0600u) << item.path();

    const run_result listed = run({"--list-undo"});
    EXPECT_EQ(listed.status, 0);
    ASSERT_EQ(lines_of(listed.out).size(), 1u) << listed.out;
    EXPECT_TRUE(listed.out.starts_with(jobs[0] + "\t")) << listed.out;
    // The listing counts only replaced files, 4 here, and repeats the command line as it was
    // given.
    EXPECT_NE(listed.out.find("\t4 files\tgravelkin -q -i -f alpha -r omega plain.txt d untouched.txt"),
              std::string::npos)
        << listed.out;

    const run_result undone = run({"--undo"});
    EXPECT_EQ(undone.status, 0) << undone.err;
    EXPECT_EQ(lines_of(undone.out).size(), 4u) << undone.out;
    // The newline in the file's name appears as a backslash and an n, so each report stays on one
    // line.
    EXPECT_NE(undone.out.find("Restored\t" + at("d/new\\nline.txt") + "\n"), std::string::npos) << undone.out;
    for (const auto& [name, content] : files) EXPECT_EQ(read_file(name), content) << name;
    EXPECT_EQ(mode_of(at("plain.txt")), 0640u);

    // A second undo of the same job is refused with status 2 and writes nothing to standard
    // output.
    const run_result again = run({"--undo", jobs[0]});
    EXPECT_EQ(again.status, 2);
    EXPECT_EQ(again.out, "");
    EXPECT_NE(again.err.find("undone already"), std::string::npos) << again.err;
    EXPECT_NE(run({"--list-undo"}).out.find("(undone "), std::string::npos);
}

TEST_F(Undo, AFileEditedSinceIsReportedAndLeft) {
    write_file("a.txt", "alpha a");
    write_file("b.txt", "alpha b");
    write_file("c.txt", "alpha c");
    ASSERT_EQ(run({"-q", "-i", "-f", "alpha", "-r", "omega", "a.txt", "b.txt", "c.txt"}).status, 0);
    // b now differs in length and content; c differs from what the job wrote ("omega c") in one
    // byte only.
    write_file("b.txt", "edited by hand");
    // Same size and the same bytes but one: still a change.
    write_file("c.txt", "omega C");

    const run_result undone = run({"--undo"});
    // Status 2 because two files failed, even though a.txt was restored.
    EXPECT_EQ(undone.status, 2);
    EXPECT_EQ(read_file("a.txt"), "alpha a");
    EXPECT_EQ(read_file("b.txt"), "edited by hand");
    EXPECT_EQ(read_file("c.txt"), "omega C");
    EXPECT_NE(undone.out.find("Restored\t" + at("a.txt") + "\n"), std::string::npos) << undone.out;
    EXPECT_NE(undone.out.find("FAIL\t" + at("b.txt") + "\tchanged since finish\n"), std::string::npos) << undone.out;
    EXPECT_NE(undone.out.find("FAIL\t" + at("c.txt") + "\tchanged since finish\n"), std::string::npos) << undone.out;

    // Put back as the job wrote it, the file is restored by the next undo; a is not
    // tried again.
    write_file("b.txt", "omega b");
    const run_result retried = run({"--undo"});
    EXPECT_EQ(retried.status, 2);  // c.txt is still changed
    EXPECT_EQ(retried.out.find(at("a.txt")), std::string::npos) << retried.out;
    EXPECT_EQ(read_file("b.txt"), "alpha b");
}

TEST_F(Undo, NoBackupKeepsNoJournalAndNothingCanBeUndone) {
    write_file("a.txt", "alpha");
    ASSERT_EQ(run({"-q", "-i", "--no-backup", "-f", "alpha", "-r", "omega", "a.txt"}).status, 0);
    EXPECT_EQ(read_file("a.txt"), "omega");
    EXPECT_TRUE(job_folders().empty());
    const run_result undone = run({"--undo"});
    EXPECT_EQ(undone.status, 2);
    // With no journal at all, undo reports an error and leaves a.txt as the job wrote it.
    EXPECT_NE(undone.err.find("no in-place job to undo"), std::string::npos) << undone.err;
    EXPECT_EQ(read_file("a.txt"), "omega");
}

TEST_F(Undo, NoJournalNoOverwriteUnlessNoBackup) {
    write_file("a.txt", "alpha");
    write_file("not-a-folder", "");
    // The state home is a regular file, so no journal folder can be made below it; the run must
    // then refuse to write at all instead of writing without a backup.
    environment.emplace_back("XDG_STATE_HOME", at("not-a-folder"));
    const run_result refused = run({"-q", "-i", "-f", "alpha", "-r", "omega", "a.txt"});
    EXPECT_EQ(refused.status, 2);
    EXPECT_NE(refused.err.find("cannot keep backups"), std::string::npos) << refused.err;
    EXPECT_EQ(read_file("a.txt"), "alpha");
    EXPECT_EQ(run({"-q", "-i", "--no-backup", "-f", "alpha", "-r", "omega", "a.txt"}).status, 0);
    EXPECT_EQ(read_file("a.txt"), "omega");
}

TEST_F(Undo, RunsThatWriteNothingInPlaceKeepNoJournal) {
    write_file("a.txt", "alpha");
    const std::vector<std::vector<std::string>> runs = {
        {"-q", "-i", "-f", "nowhere", "-r", "x", "a.txt"},         // nothing matched
        {"-q", "-n", "-i", "-f", "alpha", "a.txt"},                // a dry run
        {"-q", "-o", "out", "-f", "alpha", "-r", "x", "a.txt"},    // a mirror tree
    };
    // Their statuses do not matter here; only that none of them leaves a journal.
    for (const auto& args : runs) run(args);
    EXPECT_TRUE(job_folders().empty());
    // A filter run on standard input writes no file in place and so keeps no journal.
    const run_result filtered = run({"-f", "alpha", "-r", "x"}, {.input = std::string("alpha")});
    EXPECT_EQ(filtered.out, "x");
    EXPECT_TRUE(job_folders().empty());
}

TEST_F(Undo, StartingAJobKeepsTheNewestTenJournals) {
    write_file("a.txt", "0");
    std::string first;
    // Each run turns the digit k into k + 1, so a.txt goes "0", "1", up to "12" after twelve jobs.
    for (int k = 0; k < 12; ++k) {
        const std::string now = std::to_string(k), next = std::to_string(k + 1);
        ASSERT_EQ(run({"-q", "-i", "-f", now, "-r", next, "a.txt"}).status, 0);
        // The oldest id is taken after the first run; by the end, with ten kept, it has been
        // pruned.
        if (k == 0) first = job_folders().front();
    }
    EXPECT_EQ(job_folders().size(), 10u);
    EXPECT_EQ(lines_of(run({"--list-undo"}).out).size(), 10u);
    const run_result gone = run({"--undo", first});
    EXPECT_EQ(gone.status, 2);
    EXPECT_NE(gone.err.find("no such job"), std::string::npos) << gone.err;

    // The newest job undone alone: the file goes back one step.
    EXPECT_EQ(run({"-q", "--undo"}).status, 0);
    // Undoing only the newest job turns "12" back into "11".
    EXPECT_EQ(read_file("a.txt"), "11");
}

struct usage_case {
    const char* name;
    std::vector<std::string> args;
    const char* message;
};
// Makes failure messages show the case's name instead of the struct's raw bytes.
void PrintTo(const usage_case& given, std::ostream* out) { *out << given.name; }

class UndoUsage : public CliTest, public ::testing::WithParamInterface<usage_case> {};

TEST_P(UndoUsage, IsRefused) {
    const run_result refused = run(GetParam().args);
    EXPECT_EQ(refused.status, 2);
    EXPECT_NE(refused.err.find(GetParam().message), std::string::npos) << refused.err;
}

// The last case gives an id of the right form that matches no journal.
INSTANTIATE_TEST_SUITE_P(
    Cases, UndoUsage,
    ::testing::Values(usage_case{"WithATerm", {"--undo", "-f", "x"}, "--undo: conflicts with -f"},
                      usage_case{"WithInPlace", {"-i", "--undo"}, "--undo: conflicts with -i"},
                      usage_case{"TwoJobs", {"--undo", "a", "b"}, "--undo: takes at most one JOB"},
                      usage_case{"ListWithJob", {"--list-undo", "a"}, "--list-undo: takes no argument"},
                      usage_case{"BothKinds", {"--undo", "--list-undo"}, "conflicts with --undo"},
                      usage_case{"UnknownJob", {"--undo", "20000101-000000-000000"}, "no such job"}),
    [](const ::testing::TestParamInfo<usage_case>& info) { return info.param.name; });

}  // namespace
