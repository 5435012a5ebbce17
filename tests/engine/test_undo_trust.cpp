// What the journals' code trusts in the undo folder: entries planted there (links, folders
// others may write or own) are never followed, pruned or undone, and pruning keeps the
// promised bytes once the new job is counted.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <map>

#include "Undo_restore.h"
#include "undo/journal_files.h"
#include "test_dispose_support.h"
#include "undo_test_support.h"

using namespace dispose_test;

namespace {

namespace fs = std::filesystem;

// The regular files below `folder` and what they hold.
std::map<std::string, std::string> contents_below(const std::string& folder) {
    std::map<std::string, std::string> files;
    for (const auto& item : fs::recursive_directory_iterator(folder))
        if (item.is_regular_file()) files[item.path()] = *read_file(item.path());
    return files;
}

// An entry of the undo folder that is no journal of the user's own, pointing at or holding
// a victim's files: every in-place job (pruning at its start and end), pruning down to
// nothing, and an undo leave the victim's files as they were. A journal that is no folder
// of the user's is the newest job still, and undoing it is refused, saying why.
struct planted_case {
    const char* name;
    const char* entry;
    // Makes the entry at `path` of the victim's folder `victim`; false to skip the row.
    bool (*plant)(const std::string& path, const std::string& victim);
    const char* said;  // when undone, or "" for a hidden name no undo takes
};
void PrintTo(const planted_case& row, std::ostream* out) { *out << row.name; }

bool link_to(const std::string& path, const std::string& victim) {
    fs::create_directory_symlink(victim, path);
    return true;
}

bool copy_writable_by(const std::string& path, const std::string& victim, mode_t mode) {
    fs::copy(victim, path);
    return ::chmod(path.c_str(), mode) == 0;
}

class PlantedEntry : public UndoJournalTest, public ::testing::WithParamInterface<planted_case> {};

TEST_P(PlantedEntry, is_never_followed_pruned_or_undone) {
    const planted_case& row = GetParam();
    // The victim's folder holds what a journal would, and a file a planted manifest names.
    const std::string victim = data / "docs", target = data / "profile";
    write_file(target, "the victim's own");
    write_file(victim + "/old-1", "planted bytes");
    write_file(victim + "/size", "x");
    write_file(victim + "/keep.txt", "kept");
    write_file(victim + "/" + manifest_name,
               std::string(manifest_header) + "\nfile 1 13 0 " + sha256_hex("planted bytes") + " 16 0 " +
                   sha256_hex("the victim's own") + " " + target + "\nreplaced 1\n");
    fs::create_directories(root);
    if (!row.plant(root + "/" + row.entry, victim)) GTEST_SKIP() << "needs root to give a folder away";
    const auto victim_files = contents_below(victim);
    const auto planted_files = contents_below(root);

    add_entry("a.txt", "a job");
    ASSERT_FALSE(overwrite_with_journal().empty());
    prune_undo_journals(root, 0, 0);
    if (*row.said) {
        EXPECT_EQ(last_undo_job(root), row.entry);
        const restore_report report = restore_job(root, row.entry, {});
        EXPECT_NE(report.error.find(row.said), std::string::npos) << report.error;
        EXPECT_TRUE(report.files.empty());
    }
    EXPECT_EQ(contents_below(victim), victim_files);
    EXPECT_EQ(read_file(target), "the victim's own");
    EXPECT_TRUE(fs::exists(fs::symlink_status(root + "/" + row.entry)));
    for (const auto& [path, content] : planted_files) EXPECT_EQ(read_file(path), content) << path;
}

INSTANTIATE_TEST_SUITE_P(
    Rows, PlantedEntry,
    ::testing::Values(
        planted_case{"LinkNamedLikeAJob", "20270101-000000-000000", link_to, "is a link or not a folder"},
        planted_case{"LinkNamedLikeAJobSetAside", ".gone-1-20260101-000000-000000", link_to, ""},
        planted_case{"LinkNamedLikeAJobOfADeadRun", ".new-4194305-20260101-000000-000000", link_to, ""},
        planted_case{"JobFolderOthersMayWrite", "20270101-000000-000000",
                     [](const std::string& path, const std::string& victim) {
                         return copy_writable_by(path, victim, 0777);
                     },
                     "is writable by other users"},
        planted_case{"SetAsideFolderOthersMayWrite", ".gone-1-20260101-000000-000000",
                     [](const std::string& path, const std::string& victim) {
                         return copy_writable_by(path, victim, 0770);
                     },
                     ""},
        planted_case{"JobFolderOfAnotherUser", "20270101-000000-000000",
                     [](const std::string& path, const std::string& victim) {
                         if (::geteuid() != 0) return false;
                         fs::copy(victim, path);
                         return ::chown(path.c_str(), 65534, 65534) == 0;
                     },
                     "is owned by another user"}),
    [](const ::testing::TestParamInfo<planted_case>& info) { return info.param.name; });

// The store never ends a job above its byte limit: journals that together take just under
// it, and a new job that keeps 1 MiB more, leave the oldest to go once the new job's size
// is known. (The old bytes are holes: they cost no disk.)
TEST_F(UndoJournalTest, pruning_counts_the_new_job_too) {
    constexpr int older = 3;
    const int64_t each = (undo_keep_bytes - (512 << 10)) / older;
    std::vector<std::string> ids;
    for (int k = 0; k < older; ++k) {
        ids.push_back("20260101-00000" + std::to_string(k) + "-000000");
        const std::string folder = root + "/" + ids.back();
        write_file(folder + "/" + manifest_name, std::string(manifest_header) + "\n");
        write_file(folder + "/old-1", "");
        ASSERT_EQ(::truncate((folder + "/old-1").c_str(), each), 0);
    }
    add_entry("a.txt", "a" + std::string(1 << 20, 'b'));
    const std::string id = overwrite_with_journal();
    ASSERT_FALSE(id.empty());

    const std::vector<std::string> left = undo_job_ids(root);
    EXPECT_EQ(left, (std::vector<std::string>{ids[1], ids[2], id}));
    int64_t bytes = 0;
    for (const auto& item : fs::recursive_directory_iterator(root))
        if (item.is_regular_file()) bytes += static_cast<int64_t>(item.file_size());
    EXPECT_LE(bytes, undo_keep_bytes);
}

}  // namespace
