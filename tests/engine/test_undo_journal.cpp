// The undo journal: what an overwrite keeps before it replaces a file, how the journal is
// read back and pruned, and putting the old bytes back.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <stdlib.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>

#include "Asearch.h"
#include "job/default_job.h"
#include "base/fault_hooks.h"
#include "replace/replaced_input.h"
#include "replace/file_replacement.h"
#include "base/sha256.h"
#include "Undo_journal.h"
#include "Undo_manifest.h"
#include "Undo_restore.h"
#include "undo/journal_files.h"
#include "undo/manifest_text.h"
#include "undo/size_record.h"
#include "test_dispose_support.h"
#include "undo_test_support.h"

using namespace dispose_test;

namespace {

namespace fs = std::filesystem;

// The bytes the regular files in `folder` take, as pruning measures them.
int64_t measured_bytes(const std::string& folder) {
    int64_t total = 0;
    for (const auto& item : fs::directory_iterator(folder))
        if (item.is_regular_file()) total += static_cast<int64_t>(item.file_size());
    return total;
}

TEST(Sha256, known_digests_of_bytes_and_of_a_file_longer_than_one_read) {
    EXPECT_EQ(sha256_hex(""), "e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855");
    EXPECT_EQ(sha256_hex("abc"), "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad");
    temp_folder folder;
    std::string content(3 << 20, 'x');
    content[(1 << 20) + 7] = 'y';
    const std::string path = folder.write("big", content);
    const int fd = ::open(path.c_str(), O_RDONLY);
    const auto digest = digest_of_file(fd);
    ::close(fd);
    ASSERT_TRUE(digest);
    EXPECT_EQ(digest->size, int64_t(content.size()));
    EXPECT_EQ(digest->hash, sha256_hex(content));
}

TEST(UndoManifest, escaping_gives_one_line_and_reads_back_exactly) {
    const std::string texts[] = {
        "plain/path.txt", "with space", "new\nline", "tab\there", "cr\r", "back\\slash", "\\n taken literally",
        std::string("nul\0byte", 8), "\x01\x1f\x7f", "\xff\xfe not UTF-8", "caf\xc3\xa9",
    };
    for (const std::string& text : texts) {
        const std::string escaped = manifest_escaped(text);
        EXPECT_EQ(escaped.find_first_of(std::string("\n\r\0", 3)), std::string::npos) << escaped;
        EXPECT_EQ(manifest_unescaped(escaped), text) << escaped;
    }
}

TEST_F(UndoJournalTest, overwrite_keeps_old_bytes_and_undo_puts_them_back) {
    const std::string a = add_entry("a.txt", "a b a"), b = add_entry("b.txt", std::string("\0a\0", 3));
    EXPECT_EQ(root, home / "state" + "/gravelkin/undo");
    auto journal = start_journal();
    ASSERT_TRUE(journal);
    default_job().set_undo_journal(journal);
    finishing(results, "Overwrite", "");
    default_job().set_undo_journal({});
    ASSERT_EQ(read_file(a), "XY b XY");
    const std::string id = journal->id();
    journal.reset();
    // The closed journal's size record tells what measuring its files would.
    EXPECT_EQ(recorded_journal_bytes(root + "/" + id), measured_bytes(root + "/" + id));

    const auto record = read_undo_record(root + "/" + id);
    ASSERT_TRUE(record);
    EXPECT_EQ(record->command, "test job");
    ASSERT_EQ(record->files.size(), 2u);
    for (const undo_file_entry& entry : record->files) {
        const std::string old_bytes = entry.path == a ? "a b a" : std::string("\0a\0", 3);
        EXPECT_EQ(entry.outcome, undo_file_entry::state::replaced);
        EXPECT_EQ(entry.old_size, int64_t(old_bytes.size()));
        EXPECT_EQ(entry.old_hash, sha256_hex(old_bytes));
        EXPECT_EQ(entry.new_hash, sha256_hex(*read_file(entry.path)));
        EXPECT_EQ(read_file(root + "/" + id + "/old-" + std::to_string(entry.number)), old_bytes);
    }

    const restore_report report = restore_job(root, id, {});
    EXPECT_EQ(report.error, "");
    ASSERT_EQ(report.files.size(), 2u);
    for (const restore_outcome& file : report.files) EXPECT_TRUE(file.restored) << file.path << ": " << file.reason;
    EXPECT_EQ(read_file(a), "a b a");
    EXPECT_EQ(read_file(b), std::string("\0a\0", 3));
    const restore_report again = restore_job(root, id, {});
    EXPECT_EQ(again.error, "already undone");
    EXPECT_EQ(again.error_code, restore_error::already_undone);
    // The undo wrote to the manifest since: the record is no longer believed.
    EXPECT_EQ(recorded_journal_bytes(root + "/" + id), std::nullopt);
}

// The outputs of one round may lie on two file systems (memory and the disk): both are
// flushed, every file is replaced with its old bytes in the journal, and no temporary file
// is left in either folder.
TEST_F(UndoJournalTest, one_round_across_two_file_systems_replaces_every_file) {
    char pattern[] = "/dev/shm/gk-test-XXXXXX";
    struct stat memory_info {}, disk_info {};
    if (::mkdtemp(pattern) == nullptr) GTEST_SKIP() << "no writable /dev/shm";
    const std::string memory = pattern;
    struct remover {
        std::string folder;
        ~remover() { fs::remove_all(folder); }
    } remove_memory{memory};
    if (::stat(memory.c_str(), &memory_info) != 0 || ::stat(data.path().c_str(), &disk_info) != 0 ||
        memory_info.st_dev == disk_info.st_dev)
        GTEST_SKIP() << "/dev/shm is on the same file system as " << data.path();
    std::vector<std::string> paths;
    for (int k = 0; k < 40; ++k)
        paths.push_back(add_entry_in(k % 2 ? memory : data.path(), "f" + std::to_string(k), "a" + std::to_string(k)));
    const std::string id = overwrite_with_journal();
    ASSERT_FALSE(id.empty());

    const auto outcomes = finish_outcomes();
    for (int k = 0; k < 40; ++k) {
        const std::string& path = paths[static_cast<size_t>(k)];
        EXPECT_TRUE(outcomes.at(path).written) << path << ": " << outcomes.at(path).reason;
        EXPECT_EQ(read_file(path), "XY" + std::to_string(k)) << path;
    }
    const auto record = read_undo_record(root + "/" + id);
    ASSERT_TRUE(record);
    EXPECT_EQ(record->replaced_count(), paths.size());
    for (const std::string& folder : {memory, data.path()})
        EXPECT_EQ(std::distance(fs::directory_iterator(folder), fs::directory_iterator()), 20) << folder;
}

// The new file's digest is taken while it is written: it must be the digest of the bytes
// the file holds, whatever the operation wrote (texts, copied runs, zeros).
struct journalled_operation {
    const char* name;
    operation_choice operates;
    insert_choice insert_option;
    delete_choice delete_option;
};
void PrintTo(const journalled_operation& operation, std::ostream* out) { *out << operation.name; }

class JournalledOperation : public UndoJournalTest,
                            public ::testing::WithParamInterface<journalled_operation> {};

TEST_P(JournalledOperation, lists_the_digest_of_the_bytes_written) {
    const std::string content = "a line with a\n" + std::string(100000, 'b') + "a\n";
    const std::string path = add_entry("a.txt", content);
    options& opts = results[path].opts;
    opts.operates = GetParam().operates;
    opts.insert_option = GetParam().insert_option;
    opts.delete_option = GetParam().delete_option;
    opts.insert_text = "[inserted]";
    const std::string id = overwrite_with_journal();
    ASSERT_FALSE(id.empty());

    const auto written = read_file(path);
    ASSERT_TRUE(written);
    ASSERT_NE(*written, content);
    const auto record = read_undo_record(root + "/" + id);
    ASSERT_TRUE(record);
    ASSERT_EQ(record->files.size(), 1u);
    const undo_file_entry& entry = record->files[0];
    EXPECT_EQ(entry.outcome, undo_file_entry::state::replaced);
    EXPECT_EQ(entry.new_size, int64_t(written->size()));
    EXPECT_EQ(entry.new_hash, sha256_hex(*written));
    EXPECT_EQ(entry.old_hash, sha256_hex(content));
    EXPECT_EQ(read_file(root + "/" + id + "/old-1"), content);
}

INSTANTIATE_TEST_SUITE_P(
    operations, JournalledOperation,
    ::testing::Values(
        journalled_operation{"replace", operation_choice::replace, insert_choice::before, delete_choice::fill},
        journalled_operation{"insert_after", operation_choice::insert, insert_choice::after, delete_choice::fill},
        journalled_operation{"delete_by_filling_with_zeros", operation_choice::remove, insert_choice::before,
                             delete_choice::fill},
        journalled_operation{"delete_by_removing", operation_choice::remove, insert_choice::before,
                             delete_choice::decrease}),
    [](const ::testing::TestParamInfo<journalled_operation>& info) { return info.param.name; });

TEST_F(UndoJournalTest, a_file_whose_old_bytes_cannot_be_kept_is_not_replaced) {
    const std::string paths[] = {add_entry("a.txt", "a1"), add_entry("b.txt", "a2"), add_entry("c.txt", "a3")};
    auto journal = start_journal();
    ASSERT_TRUE(journal);
    // The first copy's name is taken, so keeping the first file fails.
    write_file(journal->folder() + "/old-1", "in the way");
    default_job().set_undo_journal(journal);
    finishing(results, "Overwrite", "");

    int refused = 0;
    for (const std::string& path : paths) {
        const finish_outcome outcome = finish_outcomes().at(path);
        if (outcome.written) {
            EXPECT_EQ(read_file(path)->substr(0, 2), "XY") << path;
        } else {
            ++refused;
            EXPECT_EQ(outcome.reason, "cannot keep backup");
            EXPECT_EQ(outcome.code, write_failure::cannot_keep_backup);
            EXPECT_EQ(read_file(path)->substr(0, 1), "a") << path;
        }
    }
    EXPECT_EQ(refused, 1);
    EXPECT_EQ(journal->kept(), 2);
}

// The journals a new job prunes leave every listing at its start; their files, and those of
// journals a killed run had set aside, are gone once the job ends.
TEST_F(UndoJournalTest, journals_pruned_at_the_start_are_gone_when_the_job_ends) {
    std::vector<std::string> ids;
    for (size_t k = 0; k < undo_keep_jobs; ++k) {
        ids.push_back("20260101-00000" + std::to_string(k) + "-000000");
        write_file(root + "/" + ids[k] + "/" + manifest_name, std::string(manifest_header) + "\n");
        write_file(root + "/" + ids[k] + "/old-1", "old bytes");
    }
    write_file(root + "/.gone-999999-20250101-000000-000000/old-1", "left by a kill");
    add_entry("a.txt", "a");
    auto journal = start_journal();
    ASSERT_TRUE(journal);
    EXPECT_EQ(undo_job_ids(root).front(), ids[1]);
    default_job().set_undo_journal(journal);
    finishing(results, "Overwrite", "");
    default_job().set_undo_journal({});
    const std::string id = journal->id();
    journal.reset();

    std::vector<std::string> left;
    for (const auto& item : fs::directory_iterator(root)) left.push_back(item.path().filename().string());
    std::sort(left.begin(), left.end());
    std::vector<std::string> expected(ids.begin() + 1, ids.end());
    expected.push_back(id);
    EXPECT_EQ(left, expected);
}

struct stat status_of(const std::string& path) {
    struct stat status {};
    EXPECT_EQ(::lstat(path.c_str(), &status), 0) << path;
    return status;
}

// The names in `folder` that the writer gives its temporary files.
std::vector<std::string> temporaries_in(const std::string& folder) {
    std::vector<std::string> names;
    for (const auto& item : fs::directory_iterator(folder))
        if (item.path().filename().string().starts_with(".gravelkin-")) names.push_back(item.path());
    return names;
}

// Where the old bytes of a replaced file go: the old file itself, moved into the journal
// by a second name and a swap, or a copy where it has other names or cannot be linked
// there. Either way the journal's copy holds the old bytes, the input the new ones, no
// temporary file is left, and undo puts the old bytes back.
int link_fails_with = 0;
bool failing_link(int, int, const char*) {
    errno = link_fails_with;
    return false;
}

struct kept_old_case {
    const char* name;
    bool other_name;      // the input has a second hard link (and the job may break it)
    int link_errno;       // the journal link fails with this, or 0
    bool moved;           // the journal keeps the old file itself
};
void PrintTo(const kept_old_case& given, std::ostream* out) { *out << given.name; }

class KeptOldBytes : public UndoJournalTest, public ::testing::WithParamInterface<kept_old_case> {
protected:
    void TearDown() override {
        set_write_allowances({});
        UndoJournalTest::TearDown();
    }
    scoped_fault_hooks hooks;
};

TEST_P(KeptOldBytes, journal_holds_them_and_undo_puts_them_back) {
    const kept_old_case& given = GetParam();
    const std::string old_bytes = "a b a " + std::string(10000, 'c');
    const std::string other = data / "other-name";
    if (given.other_name) {
        write_file(data / "a.txt", "");
        ASSERT_EQ(::link((data / "a.txt").c_str(), other.c_str()), 0);
        set_write_allowances({.force = false, .break_links = true});
    }
    const std::string path = add_entry("a.txt", old_bytes);
    link_fails_with = given.link_errno;
    if (given.link_errno) hooks->link_into = failing_link;
    const struct stat old = status_of(path);
    const std::string id = overwrite_with_journal();
    ASSERT_FALSE(id.empty());
    const finish_outcome outcome = finish_outcomes().at(path);
    ASSERT_TRUE(outcome.written) << outcome.reason;

    const std::string copy = root + "/" + id + "/old-1";
    EXPECT_EQ(read_file(copy), old_bytes);
    EXPECT_EQ(read_file(path), "XY b XY " + std::string(10000, 'c'));
    const struct stat kept = status_of(copy), now = status_of(path);
    EXPECT_EQ(kept.st_ino == old.st_ino, given.moved);
    EXPECT_EQ(kept.st_nlink, 1u);
    EXPECT_EQ(kept.st_mode & 07777, 0600u);
    EXPECT_EQ(now.st_nlink, 1u);
    if (given.other_name) {
        EXPECT_EQ(read_file(other), old_bytes);
    }
    EXPECT_EQ(temporaries_in(data.path()), std::vector<std::string>{});

    const restore_report report = restore_job(root, id, {});
    ASSERT_EQ(report.files.size(), 1u);
    EXPECT_TRUE(report.files[0].restored) << report.files[0].reason;
    EXPECT_EQ(read_file(path), old_bytes);
    EXPECT_EQ(read_file(copy), old_bytes);
}

INSTANTIATE_TEST_SUITE_P(cases, KeptOldBytes,
                         ::testing::Values(kept_old_case{"moved", false, 0, true},
                                           kept_old_case{"copied_having_another_name", true, 0, false},
                                           kept_old_case{"copied_across_file_systems", false, EXDEV, false},
                                           kept_old_case{"copied_where_linking_is_refused", false, EPERM, false}),
                         [](const ::testing::TestParamInfo<kept_old_case>& info) { return info.param.name; });

// Another program acts on the input after the old file got its journal name: it replaces
// the file after the final check (the swap finds another file there and gives it its place
// back), or edits it before (the final check refuses). The file is reported changed since
// search and holds what that program put there; nothing is lost, no temporary file is left,
// and an input left in place is no longer kept by a second name.
struct change_before_swap_case {
    const char* name;
    replace_stage when;
    void (*change)(const std::string& path);
    std::string after;  // the input's content after the job
    bool old_kept;      // the journal still holds the old file (moved away by that program)
};
void PrintTo(const change_before_swap_case& given, std::ostream* out) { *out << given.name; }

std::function<void(replace_stage)> at_stage;
void run_at_stage(replace_stage stage, const std::string&) {
    if (at_stage) at_stage(stage);
}

class ChangeBeforeSwap : public UndoJournalTest, public ::testing::WithParamInterface<change_before_swap_case> {
protected:
    void TearDown() override {
        at_stage = nullptr;
        UndoJournalTest::TearDown();
    }
    scoped_fault_hooks hooks;
};

TEST_P(ChangeBeforeSwap, leaves_the_file_to_the_other_program) {
    const change_before_swap_case& given = GetParam();
    const std::string path = add_entry("a.txt", "a old");
    const struct stat old = status_of(path);
    hooks->replace_stage_reached = run_at_stage;
    at_stage = [&](replace_stage stage) {
        if (stage == given.when) given.change(path);
    };
    const std::string id = overwrite_with_journal();
    ASSERT_FALSE(id.empty());
    const finish_outcome outcome = finish_outcomes().at(path);
    EXPECT_FALSE(outcome.written);
    EXPECT_EQ(outcome.reason, "changed since search");
    EXPECT_EQ(outcome.code, write_failure::changed_since_search);
    EXPECT_EQ(read_file(path), given.after);
    EXPECT_EQ(status_of(path).st_nlink, 1u);
    EXPECT_EQ(temporaries_in(data.path()), std::vector<std::string>{});

    const std::string copy = root + "/" + id + "/old-1";
    EXPECT_EQ(fs::exists(copy), given.old_kept);
    if (given.old_kept) {
        EXPECT_EQ(read_file(copy), "a old");
        EXPECT_EQ(status_of(copy).st_ino, old.st_ino);
    }
    const auto record = read_undo_record(root + "/" + id);
    ASSERT_TRUE(record);
    ASSERT_EQ(record->files.size(), 1u);
    EXPECT_EQ(record->files[0].outcome, undo_file_entry::state::not_replaced);
}

INSTANTIATE_TEST_SUITE_P(
    cases, ChangeBeforeSwap,
    ::testing::Values(
        change_before_swap_case{"replaced_by_rename_after_the_final_check", replace_stage::checked,
                                [](const std::string& path) {
                                    write_file(path + ".theirs", "theirs");
                                    fs::rename(path + ".theirs", path);
                                },
                                "theirs", true},
        change_before_swap_case{"edited_in_place_before_the_final_check", replace_stage::content_written,
                                [](const std::string& path) {
                                    std::ofstream(path, std::ios::app) << " edited";
                                },
                                "a old edited", false}),
    [](const ::testing::TestParamInfo<change_before_swap_case>& info) { return info.param.name; });

// A job stopped after the old files got their journal names and before the swaps leaves
// every input as it was, with a single name, and finishing the same results again replaces
// them: taking back those names is no change made by another program.
bool link_and_stop(int fd, int folder, const char* name) {
    default_job().request_stop();
    return link_descriptor(fd, folder, name);
}

TEST_F(UndoJournalTest, a_job_stopped_before_the_swaps_can_be_finished_again) {
    const std::string paths[] = {add_entry("a.txt", "a one"), add_entry("b.txt", "a two")};
    std::string stopped;
    {
        scoped_fault_hooks hooks;
        hooks->link_into = link_and_stop;
        stopped = overwrite_with_journal();
    }
    default_job().clear_stop();
    ASSERT_FALSE(stopped.empty());
    for (const std::string& path : paths) {
        EXPECT_FALSE(read_file(path)->starts_with("XY")) << path;
        EXPECT_EQ(status_of(path).st_nlink, 1u) << path;
    }

    const std::string id = overwrite_with_journal();
    for (const std::string& path : paths) {
        EXPECT_TRUE(finish_outcomes().at(path).written) << path << ": " << finish_outcomes().at(path).reason;
        EXPECT_TRUE(read_file(path)->starts_with("XY")) << path;
    }
    const restore_report report = restore_job(root, id, {});
    ASSERT_EQ(report.files.size(), 2u);
    for (const restore_outcome& file : report.files) EXPECT_TRUE(file.restored) << file.path << ": " << file.reason;
}

// The journal keeps the old file itself: a program that still has it open and writes to it
// after the job writes into the journal's copy. Undo then refuses that file rather than
// give it the wrong bytes, and restores the others.
TEST_F(UndoJournalTest, a_kept_old_file_written_through_an_open_descriptor_is_not_restored) {
    const std::string written_to = add_entry("a.txt", "a one"), other = add_entry("b.txt", "a two");
    const int held = ::open(written_to.c_str(), O_WRONLY | O_APPEND);
    ASSERT_GE(held, 0);
    const std::string id = overwrite_with_journal();
    ASSERT_FALSE(id.empty());
    ASSERT_EQ(::write(held, " more", 5), 5);
    ::close(held);
    EXPECT_EQ(read_file(written_to), "XY one");

    const restore_report report = restore_job(root, id, {});
    ASSERT_EQ(report.files.size(), 2u);
    for (const restore_outcome& file : report.files) {
        EXPECT_EQ(file.restored, file.path == other) << file.path;
        if (file.path == written_to) {
            EXPECT_EQ(file.reason, "backup damaged");
            EXPECT_EQ(file.code, restore_failure::backup_damaged);
        }
    }
    EXPECT_EQ(read_file(written_to), "XY one");
    EXPECT_EQ(read_file(other), "a two");
}

// A job killed after it gave an input its journal name but before the swap leaves the input
// with two names, the journal's and its own. Undo, and pruning of a journal it measures,
// give the journal a private copy: the input has a single name again, the copy the bytes.
struct shared_copy_case {
    const char* name;
    void (*mend)(const std::string& root, const std::string& id);
};
void PrintTo(const shared_copy_case& given, std::ostream* out) { *out << given.name; }

class SharedCopy : public UndoJournalTest, public ::testing::WithParamInterface<shared_copy_case> {};

TEST_P(SharedCopy, is_made_private) {
    const std::string old_bytes = "old bytes";
    const std::string path = data / "a.txt";
    const std::string id = job_made_by_hand(path, old_bytes);
    ASSERT_EQ(::link(path.c_str(), (root + "/" + id + "/old-1").c_str()), 0);

    GetParam().mend(root, id);
    EXPECT_EQ(status_of(path).st_nlink, 1u);
    const std::string copy = root + "/" + id + "/old-1";
    EXPECT_EQ(status_of(copy).st_nlink, 1u);
    EXPECT_EQ(read_file(copy), old_bytes);
    EXPECT_EQ(read_file(path), old_bytes);
    EXPECT_EQ(std::distance(fs::directory_iterator(root + "/" + id), fs::directory_iterator()), 2);
}

INSTANTIATE_TEST_SUITE_P(
    cases, SharedCopy,
    ::testing::Values(shared_copy_case{"by_undo",
                                       [](const std::string& root, const std::string& id) {
                                           EXPECT_EQ(restore_job(root, id, {}).error, "");
                                       }},
                      shared_copy_case{"by_pruning",
                                       [](const std::string& root, const std::string&) {
                                           prune_undo_journals(root, undo_keep_jobs, undo_keep_bytes);
                                       }}),
    [](const ::testing::TestParamInfo<shared_copy_case>& info) { return info.param.name; });

// A journal half made by a run killed before it renamed it is removed by a later prune; one
// a living run is making is not. No process ever has an id above 4,194,304.
TEST_F(UndoJournalTest, pruning_removes_journals_left_half_made_by_ended_runs_only) {
    const std::string dead_run = root + "/.new-4194305-20250101-000000-000000";
    const std::string dead_run_no_manifest = root + "/.new-4194306-20250101-000000-000001";
    const std::string living_run = root + "/.new-" + std::to_string(::getpid()) + "-20250101-000000-000002";
    write_file(dead_run + "/" + manifest_name, std::string(manifest_header) + "\n");
    fs::create_directories(dead_run_no_manifest);
    write_file(living_run + "/" + manifest_name, std::string(manifest_header) + "\n");

    prune_undo_journals(root, undo_keep_jobs, undo_keep_bytes);
    EXPECT_FALSE(fs::exists(dead_run));
    EXPECT_FALSE(fs::exists(dead_run_no_manifest));
    EXPECT_TRUE(fs::exists(living_run + "/" + manifest_name));
}

// An undo that opened a journal just before a prune set it aside holds it once it takes
// its lock: the sweep leaves every file of it until the undo lets go; the next prune then
// removes it.
TEST_F(UndoJournalTest, a_journal_set_aside_while_an_undo_holds_it_survives_the_sweep) {
    const std::string held_aside = root + "/.gone-4194305-20250101-000000-000000";
    write_file(held_aside + "/" + manifest_name, std::string(manifest_header) + "\n");
    write_file(held_aside + "/old-1", "the old bytes");
    const int held = ::open((held_aside + "/" + manifest_name).c_str(), O_WRONLY | O_APPEND);
    ASSERT_GE(held, 0);
    ASSERT_EQ(::flock(held, LOCK_EX), 0);

    prune_undo_journals(root, undo_keep_jobs, undo_keep_bytes);
    EXPECT_EQ(read_file(held_aside + "/old-1"), "the old bytes");
    EXPECT_TRUE(fs::exists(held_aside + "/" + manifest_name));

    ::close(held);
    prune_undo_journals(root, undo_keep_jobs, undo_keep_bytes);
    EXPECT_FALSE(fs::exists(held_aside));
}

// An undo killed once it has told `told` of three files: those are restored and marked,
// the job is not marked undone, and the next undo restores the rest and marks it.
struct cut_undo_case {
    const char* name;
    size_t told;
};
void PrintTo(const cut_undo_case& given, std::ostream* out) { *out << given.name; }

class CutUndo : public UndoJournalTest, public ::testing::WithParamInterface<cut_undo_case> {};

TEST_P(CutUndo, the_next_undo_restores_the_rest) {
    std::vector<std::string> paths;
    for (int k = 0; k < 3; ++k) paths.push_back(add_entry("f" + std::to_string(k), "a" + std::to_string(k)));
    const std::string id = overwrite_with_journal();
    ASSERT_FALSE(id.empty());
    const size_t told = GetParam().told;
    const pid_t child = ::fork();
    if (child == 0) {
        size_t heard = 0;
        restore_job(root, id, {}, [&](const restore_outcome&) {
            if (++heard == told) ::_exit(0);
        });
        ::_exit(1);
    }
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;

    const auto cut = read_undo_record(root + "/" + id);
    ASSERT_TRUE(cut);
    EXPECT_EQ(cut->undone_date, "");
    size_t old_files = 0;
    for (const undo_file_entry& entry : cut->files) {
        const bool old = read_file(entry.path)->starts_with("a");
        EXPECT_EQ(entry.restored, old) << entry.path;
        old_files += old;
    }
    EXPECT_EQ(old_files, told);

    const restore_report next = restore_job(root, id, {});
    EXPECT_EQ(next.error, "");
    EXPECT_EQ(next.files.size(), paths.size() - told);
    for (const restore_outcome& file : next.files) EXPECT_TRUE(file.restored) << file.path << ": " << file.reason;
    for (size_t k = 0; k < paths.size(); ++k) EXPECT_EQ(read_file(paths[k]), "a" + std::to_string(k));
    const restore_report again = restore_job(root, id, {});
    EXPECT_EQ(again.error, "already undone");
    EXPECT_EQ(again.error_code, restore_error::already_undone);
}

INSTANTIATE_TEST_SUITE_P(cases, CutUndo,
                         ::testing::Values(cut_undo_case{"after_the_first_file", 1},
                                           cut_undo_case{"after_the_last_file", 3}),
                         [](const ::testing::TestParamInfo<cut_undo_case>& info) { return info.param.name; });

// A copy in the journal that is gone, cut short or not the old bytes: the file is never
// given wrong or partial bytes nor reported restored, and a later undo tries it again.
struct damaged_copy_case {
    const char* name;
    void (*spoil)(const std::string& copy);
};
void PrintTo(const damaged_copy_case& given, std::ostream* out) { *out << given.name; }

class DamagedCopy : public UndoJournalTest, public ::testing::WithParamInterface<damaged_copy_case> {};

TEST_P(DamagedCopy, leaves_the_file_as_the_job_wrote_it) {
    const std::string path = add_entry("a.txt", "a b a " + std::string(5000, 'c'));
    const std::string id = overwrite_with_journal();
    ASSERT_FALSE(id.empty());
    const std::string written = *read_file(path);
    GetParam().spoil(root + "/" + id + "/old-1");

    for (int attempt = 0; attempt < 2; ++attempt) {
        const restore_report report = restore_job(root, id, {});
        EXPECT_EQ(report.error, "") << "attempt " << attempt;
        ASSERT_EQ(report.files.size(), 1u) << "attempt " << attempt;
        EXPECT_FALSE(report.files[0].restored);
        EXPECT_EQ(report.files[0].reason, "backup damaged");
        EXPECT_EQ(report.files[0].code, restore_failure::backup_damaged);
        EXPECT_EQ(read_file(path), written);
    }
    EXPECT_EQ(std::distance(fs::directory_iterator(data.path()), fs::directory_iterator()), 1);
}

INSTANTIATE_TEST_SUITE_P(
    cases, DamagedCopy,
    ::testing::Values(
        damaged_copy_case{"removed", [](const std::string& copy) { fs::remove(copy); }},
        damaged_copy_case{"cut_short", [](const std::string& copy) { fs::resize_file(copy, 3000); }},
        damaged_copy_case{"other_bytes_of_the_same_size",
                          [](const std::string& copy) {
                              std::string bytes = *read_file(copy);
                              bytes[4000] = 'X';
                              write_file(copy, bytes);
                          }},
        damaged_copy_case{"a_link_to_the_old_bytes",
                          [](const std::string& copy) {
                              fs::rename(copy, copy + "-moved");
                              fs::create_symlink(copy + "-moved", copy);
                          }}),
    [](const ::testing::TestParamInfo<damaged_copy_case>& info) { return info.param.name; });

// What a kill may leave of the newer of two journals: a removal cut short (the manifest
// goes first), or a run killed before it kept anything. A folder without its manifest is
// no job: undo passes it over and says there is no such job, and pruning removes it
// whatever the limits. A manifest that lists no file is a job, kept as before.
struct leftover_case {
    const char* name;
    std::vector<std::string> files;  // what is left in the newer job's folder
    bool is_job;
};
void PrintTo(const leftover_case& given, std::ostream* out) { *out << given.name; }

class LeftoverJournal : public ::testing::TestWithParam<leftover_case> {};

TEST_P(LeftoverJournal, is_a_job_or_is_passed_over_and_removed) {
    undo_store root;
    const std::string older = "20260101-000000-000000", newer = "20260101-000001-000000";
    write_file(root / older + "/" + manifest_name, std::string(manifest_header) + "\n");
    write_file(root / older + "/old-1", "old bytes");
    fs::create_directories(root / newer);
    for (const std::string& name : GetParam().files)
        write_file(root / newer + "/" + name, name == manifest_name ? std::string(manifest_header) + "\n" : "x");

    const bool is_job = GetParam().is_job;
    EXPECT_EQ(last_undo_job(root.path()), is_job ? newer : older);
    const restore_report newer_undone = restore_job(root.path(), newer, {});
    EXPECT_EQ(newer_undone.error, is_job ? "" : "no such job");
    EXPECT_EQ(newer_undone.error_code, is_job ? restore_error::none : restore_error::no_such_job);
    prune_undo_journals(root.path(), undo_keep_jobs, undo_keep_bytes);
    std::vector<std::string> left;
    for (const auto& item : fs::directory_iterator(root.path())) left.push_back(item.path().filename().string());
    std::sort(left.begin(), left.end());
    const std::vector<std::string> expected =
        is_job ? std::vector<std::string>{older, newer} : std::vector<std::string>{older};
    EXPECT_EQ(left, expected);
}

INSTANTIATE_TEST_SUITE_P(
    cases, LeftoverJournal,
    ::testing::Values(leftover_case{"manifest_gone_copies_and_size_left", {"old-1", "old-2", "size"}, false},
                      leftover_case{"manifest_gone_nothing_left", {}, false},
                      leftover_case{"manifest_listing_no_file", {manifest_name}, true}),
    [](const ::testing::TestParamInfo<leftover_case>& info) { return info.param.name; });

// A run killed between naming a new file and renaming it into place leaves it beside the
// input under a hidden temporary name, and the input as it was: undo has nothing to
// restore there but clears that file. Only names exactly ours, of ended runs, go. No
// process ever has an id above 4,194,304.
TEST_F(UndoJournalTest, undo_clears_hidden_temporaries_of_ended_runs_beside_its_files) {
    const std::string old_bytes = "old bytes";
    const std::string path = data / "a.txt";
    const std::string id = job_made_by_hand(path, old_bytes);
    write_file(root + "/" + id + "/old-1", old_bytes);
    const std::string ended = ".gravelkin-4194305-0.tmp";
    const std::vector<std::string> kept = {".gravelkin-" + std::to_string(::getpid()) + "-0.tmp",
                                           ".gravelkin-4194305-0.tmp.mine", ".gravelkin-4194305-x.tmp",
                                           "gravelkin-4194305-0.tmp"};
    write_file(data / ended, "new bytes");
    for (const std::string& name : kept) write_file(data / name, "not ours to take");

    EXPECT_EQ(restore_job(root, id, {}).error, "");
    EXPECT_EQ(read_file(path), old_bytes);
    EXPECT_FALSE(fs::exists(data / ended));
    for (const std::string& name : kept) EXPECT_TRUE(fs::exists(data / name)) << name;
}

TEST_F(UndoJournalTest, a_journal_that_kept_nothing_leaves_no_folder) {
    auto journal = start_journal();
    ASSERT_TRUE(journal);
    const std::string folder = journal->folder();
    EXPECT_TRUE(fs::is_directory(folder));
    journal.reset();
    EXPECT_FALSE(fs::exists(folder));
}

// Journals made by hand, oldest first, each holding a manifest and `bytes` more.
struct prune_case {
    const char* name;
    std::vector<int> bytes;
    size_t keep_jobs;
    int64_t keep_bytes;
    size_t locked;  // index of a journal held by a running job, or SIZE_MAX
    std::vector<size_t> left;
};
void PrintTo(const prune_case& given, std::ostream* out) { *out << given.name; }

class Pruning : public ::testing::TestWithParam<prune_case> {};

TEST_P(Pruning, keeps_the_newest_within_both_limits) {
    undo_store root;
    const prune_case& given = GetParam();
    std::vector<std::string> ids;
    for (size_t k = 0; k < given.bytes.size(); ++k) {
        ids.push_back("20260101-00000" + std::to_string(k) + "-000000");
        write_file(root / ids[k] + "/" + manifest_name, std::string(manifest_header) + "\n");
        write_file(root / ids[k] + "/old-1", std::string(size_t(given.bytes[k]), 'x'));
    }
    int held = -1;
    if (given.locked < ids.size()) {
        held = ::open((root / ids[given.locked] + "/" + manifest_name).c_str(), O_RDONLY);
        ASSERT_EQ(::flock(held, LOCK_EX), 0);
    }
    // The manifests' own bytes count too: 17 each.
    prune_undo_journals(root.path(), given.keep_jobs, given.keep_bytes);
    if (held >= 0) ::close(held);

    std::vector<std::string> expected;
    for (size_t k : given.left) expected.push_back(ids[k]);
    EXPECT_EQ(undo_job_ids(root.path()), expected);
}

INSTANTIATE_TEST_SUITE_P(
    cases, Pruning,
    ::testing::Values(prune_case{"count_limit", {10, 10, 10, 10}, 3, 1 << 20, SIZE_MAX, {1, 2, 3}},
                      prune_case{"byte_limit", {10, 10, 10, 10}, 10, 2 * 27, SIZE_MAX, {2, 3}},
                      prune_case{"older_small_ones_go_after_a_large_one", {1, 1000, 1}, 10, 100, SIZE_MAX, {2}},
                      prune_case{"newest_too_large", {1, 1000}, 10, 100, SIZE_MAX, {}},
                      prune_case{"held_journal_stays", {10, 10, 10}, 1, 1 << 20, 0, {0, 2}}),
    [](const ::testing::TestParamInfo<prune_case>& info) { return info.param.name; });

// A journal of 100 copied bytes whose size record is then left, removed or spoilt.
struct size_record_case {
    const char* name;
    void (*spoil)(const std::string& folder);
    bool believed;
};
void PrintTo(const size_record_case& given, std::ostream* out) { *out << given.name; }

void replace_record(const std::string& folder, const std::string& text) {
    write_file(folder + "/" + size_record_name, text);
}

class SizeRecord : public ::testing::TestWithParam<size_record_case> {};

// A record is believed only when it is whole and the journal is as it saw it; otherwise the
// journal is measured, so pruning keeps and removes exactly what measuring gives: never a
// journal over the byte limit kept (an understating record), never one within it removed.
TEST_P(SizeRecord, pruning_keeps_what_measuring_gives) {
    undo_store root;
    const std::string older = root / "20260101-000000-000000", newer = root / "20260101-000001-000000";
    for (const std::string& folder : {older, newer}) {
        write_file(folder + "/" + manifest_name, std::string(manifest_header) + "\n");
        write_file(folder + "/old-1", std::string(100, 'x'));
    }
    struct stat manifest {};
    ASSERT_EQ(::stat((older + "/" + manifest_name).c_str(), &manifest), 0);
    const int folder_fd = ::open(older.c_str(), O_RDONLY | O_DIRECTORY);
    ASSERT_TRUE(write_size_record(folder_fd, manifest, 100));
    ::close(folder_fd);
    GetParam().spoil(older);

    const int64_t older_bytes = measured_bytes(older), both = older_bytes + measured_bytes(newer);
    if (GetParam().believed)
        EXPECT_EQ(recorded_journal_bytes(older), older_bytes);
    else
        EXPECT_EQ(recorded_journal_bytes(older), std::nullopt);
    prune_undo_journals(root.path(), 10, both);
    EXPECT_EQ(undo_job_ids(root.path()).size(), 2u) << "a journal within the limit was removed";
    prune_undo_journals(root.path(), 10, both - 1);
    EXPECT_EQ(undo_job_ids(root.path()), std::vector<std::string>{"20260101-000001-000000"});
}

INSTANTIATE_TEST_SUITE_P(
    cases, SizeRecord,
    ::testing::Values(
        size_record_case{"whole", [](const std::string&) {}, true},
        size_record_case{"missing_as_in_earlier_versions",
                         [](const std::string& folder) { fs::remove(folder + "/" + size_record_name); }, false},
        size_record_case{"garbage", [](const std::string& folder) { replace_record(folder, "not a record\n"); },
                         false},
        size_record_case{"cut_short",
                         [](const std::string& folder) {
                             const std::string text = *read_file(folder + "/" + size_record_name);
                             replace_record(folder, text.substr(0, text.size() / 2));
                         },
                         false},
        size_record_case{"number_changed",
                         [](const std::string& folder) {
                             std::string text = *read_file(folder + "/" + size_record_name);
                             const size_t at = text.find("bytes ") + 6;
                             text.replace(at, text.find('\n', at) - at, "1");
                             replace_record(folder, text);
                         },
                         false},
        size_record_case{"manifest_written_since",
                         [](const std::string& folder) {
                             std::ofstream(folder + "/" + manifest_name, std::ios::app)
                                 << "undone 2026-12-13T16:02:11Z\n" << std::string(500, '#') << "\n";
                         },
                         false}),
    [](const ::testing::TestParamInfo<size_record_case>& info) { return info.param.name; });

}  // namespace
