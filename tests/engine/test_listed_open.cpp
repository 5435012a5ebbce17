// A walked file is searched and written only as the file the walk listed: a name swapped
// between the listing and the search (for a link out of the tree, another file, a FIFO,
// or a followed link turned elsewhere) fails "changed since listing", and the file it now
// leads to is neither read nor written, whether the job writes in place, into an output
// folder, or only lists the found places.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <optional>
#include <set>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "base/fault_hooks.h"
#include "input/open_input.h"
#include "input/mapped_buffer.h"
#include "Scan_job.h"
#include "Search_stream.h"
#include "Walk.h"
#include "search_test_support.h"
#include "temp_folder.h"

namespace {

using engine_test::temp_folder;

std::string read_all(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream bytes;
    bytes << in.rdbuf();
    return bytes.str();
}

// What the hooks act on while a test runs.
std::string swapped_path;
std::function<void()> swap_listed_file;
std::set<std::string> loaded_paths;
void swap_on_opening(const std::string& path) {
    if (path == swapped_path && swap_listed_file) std::exchange(swap_listed_file, nullptr)();
}
void note_loaded(const std::string& path) { loaded_paths.insert(path); }

// A walk that takes links out of the tree and binary files too.
walk_options links_out() {
    walk_options options;
    options.skip_binary = false;
    options.follow_links_out = true;
    return options;
}

// The files of such a walk of `root`, as handed over while it goes.
std::vector<walked_file> walk_taking_links_out(const std::string& root) {
    std::vector<walked_file> files;
    walk_hooks hooks;
    hooks.take = [&](walked_file&& file) { files.push_back(std::move(file)); };
    walk_paths({root}, links_out(), hooks);
    return files;
}

enum class swap_kind { link_out, other_file, fifo, followed_link_turned_out };
enum class job_kind { in_place, output_folder, dry_run };

struct swap_case {
    const char* name;
    swap_kind swap;
    job_kind job;
};

// A tree of three walked files (one a link the walk follows out of it) and a secret
// outside it, with the swaps the cases make.
class listed_tree : public ::testing::Test {
protected:
    scoped_fault_hooks hooks;
    temp_folder tree, outside, out;
    std::string secret, secret_before;

    void SetUp() override {
        hooks->listed_file_opening = swap_on_opening;
        hooks->file_loaded = note_loaded;
        loaded_paths.clear();
        secret = outside.write("secret.txt", "needle: the secret\n");
        secret_before = read_all(secret);
        tree.write("aaa.txt", "a needle\n");
        // Taken through the link: links out of the tree are followed in these walks.
        outside.write("linked.txt", "a needle in the linked file\n");
        ASSERT_EQ(::symlink((outside / "linked.txt").c_str(), (tree / "via-link.txt").c_str()), 0);
        tree.write("zzz.txt", "a needle\n");
    }
    void TearDown() override {
        swap_listed_file = nullptr;
    }

    // The walked name the case swaps, and the swap.
    std::string arm(swap_kind kind) {
        const std::string name = kind == swap_kind::followed_link_turned_out ? tree / "via-link.txt" : tree / "zzz.txt";
        swap_listed_file = [this, kind, name] {
            // Made beside the listed file and renamed over it, so that the listed file's
            // inode is still in use and the new one cannot take its number.
            const std::string next = name + ".next";
            switch (kind) {
            case swap_kind::link_out:
            case swap_kind::followed_link_turned_out:
                ASSERT_EQ(::symlink(secret.c_str(), next.c_str()), 0);
                break;
            case swap_kind::other_file: std::filesystem::copy_file(secret, next); break;
            case swap_kind::fifo: ASSERT_EQ(::mkfifo(next.c_str(), 0600), 0); break;
            }
            std::filesystem::rename(next, name);
        };
        return name;
    }
};

class ListedOpen : public listed_tree, public ::testing::WithParamInterface<swap_case> {};

TEST_P(ListedOpen, SwappedNameFailsAndWhatItLeadsToStaysUntouched) {
    const swap_case& param = GetParam();
    swapped_path = arm(param.swap);
    const std::string swapped = swapped_path;
    const bool writes = param.job != job_kind::dry_run;

    std::vector<walked_file> files = walk_taking_links_out(tree.path());
    ASSERT_EQ(files.size(), 3u);

    options replace_needle = search_test::terms("needle");
    replace_needle.replace_text = "X";
    scan_job job;
    search_stream stream(job, replace_needle, 1, writes ? stream_entries::with_bytes : stream_entries::places_only);
    std::thread adder([&] {
        for (walked_file& file : files) stream.add(std::move(file), false);
        stream.close();
    });
    std::map<std::string, int32_t> reasons;
    std::vector<streamed_file> searched;
    result_map_type matched;
    while (std::optional<streamed_file> file = stream.next()) {
        reasons[file->row.path] = file->row.reason;
        if (file->entry) matched.emplace(file->row.path, std::move(*file->entry));
        searched.push_back(std::move(*file));
    }
    adder.join();

    EXPECT_EQ(reasons.at(swapped), reason_changed_since_listing);
    EXPECT_STREQ(skip_reason_text(reason_changed_since_listing), "changed since listing");
    EXPECT_FALSE(matched.contains(swapped));
    EXPECT_FALSE(loaded_paths.contains(swapped));
    EXPECT_TRUE(matched.contains(tree / "aaa.txt"));

    if (param.job == job_kind::in_place) job.finishing(matched, "Overwrite", "");
    if (param.job == job_kind::output_folder) job.finishing(matched, "Customize", out.path());
    for (const auto& [path, outcome] : job.finish_outcomes()) EXPECT_TRUE(outcome.written) << path;
    for (streamed_file& file : searched) stream.done_with(file);

    EXPECT_EQ(read_all(secret), secret_before);
    for (const auto& entry : std::filesystem::recursive_directory_iterator(out.path())) {
        if (entry.is_regular_file()) {
            EXPECT_EQ(read_all(entry.path()).find("secret"), std::string::npos) << entry.path();
        }
    }
    if (param.job == job_kind::in_place) {
        EXPECT_EQ(read_all(tree / "aaa.txt"), "a X\n");
    }
}

constexpr swap_case swap_cases[] = {
    {"LinkOutInPlace", swap_kind::link_out, job_kind::in_place},
    {"LinkOutToOutputFolder", swap_kind::link_out, job_kind::output_folder},
    {"LinkOutDryRun", swap_kind::link_out, job_kind::dry_run},
    {"OtherFileInPlace", swap_kind::other_file, job_kind::in_place},
    {"OtherFileDryRun", swap_kind::other_file, job_kind::dry_run},
    {"FifoInPlace", swap_kind::fifo, job_kind::in_place},
    {"FollowedLinkTurnedOutInPlace", swap_kind::followed_link_turned_out, job_kind::in_place},
    {"FollowedLinkTurnedOutToOutputFolder", swap_kind::followed_link_turned_out, job_kind::output_folder},
    {"FollowedLinkTurnedOutDryRun", swap_kind::followed_link_turned_out, job_kind::dry_run},
};

INSTANTIATE_TEST_SUITE_P(Swaps, ListedOpen, ::testing::ValuesIn(swap_cases),
                         [](const ::testing::TestParamInfo<swap_case>& info) { return std::string(info.param.name); });

// A link the walk follows on purpose is still searched through the link, as the file it
// leads to.
TEST(ListedOpenLinks, FollowedLinkIsSearchedAsItsTarget) {
    temp_folder tree, outside;
    outside.write("target.txt", "needle\n");
    ASSERT_EQ(::symlink((outside / "target.txt").c_str(), (tree / "link.txt").c_str()), 0);
    std::vector<walked_file> files = walk_taking_links_out(tree.path());
    ASSERT_EQ(files.size(), 1u);
    EXPECT_TRUE(files.front().through_link);
    scan_job job;
    search_stream stream(job, search_test::terms("needle"), 1, stream_entries::places_only);
    stream.add(std::move(files.front()), false);
    stream.close();
    std::optional<streamed_file> file = stream.next();
    ASSERT_TRUE(file);
    EXPECT_EQ(file->row.reason, reason_none);
    EXPECT_TRUE(file->entry.has_value());
    stream.done_with(*file);
}

// A host's file table holds what a folder walk listed (_file_::listed): a row is prepared
// and searched only as that file, whether the name is swapped before the preparation or
// between the preparation and the search; a row the user named keeps being opened by its
// path, through a link as well.
enum class table_swap_at { before_preparing, before_searching };

struct table_swap_case {
    const char* name;
    swap_kind swap;
    table_swap_at when;
};

// The walk's files as table rows that carry what the walk listed.
std::vector<_file_> listed_rows(const std::vector<walked_file>& files, const options& opts) {
    std::vector<_file_> rows;
    for (const walked_file& file : files) {
        _file_ row = search_test::row_for(file.shown, opts, static_cast<int32_t>(rows.size()));
        row.listed = {file.device, file.inode, file.through_link};
        rows.push_back(std::move(row));
    }
    return rows;
}

class ListedTableSwaps : public listed_tree, public ::testing::WithParamInterface<table_swap_case> {};

TEST_P(ListedTableSwaps, SwappedRowFailsAndWhatItLeadsToStaysUntouched) {
    const table_swap_case& param = GetParam();
    const std::string swapped = arm(param.swap);

    const std::vector<walked_file> files = walk_paths({tree.path()}, links_out()).files;
    ASSERT_EQ(files.size(), 3u);
    for (const walked_file& file : files) ASSERT_NE(file.inode, 0u) << file.shown;

    options replace_needle = search_test::terms("needle");
    replace_needle.replace_text = "X";
    do_file table;
    table.set_do_file(listed_rows(files, replace_needle));
    scan_job job;
    if (param.when == table_swap_at::before_preparing) std::exchange(swap_listed_file, nullptr)();
    job.preparing(table);
    if (param.when == table_swap_at::before_searching) std::exchange(swap_listed_file, nullptr)();
    job.searching(table);

    std::map<std::string, int32_t> reasons;
    for (const _file_& row : table.files) reasons[row.path] = row.reason;
    EXPECT_EQ(reasons.at(swapped), reason_changed_since_listing);
    EXPECT_FALSE(loaded_paths.contains(swapped));
    EXPECT_FALSE(job.results().contains(swapped));
    EXPECT_TRUE(job.results().contains(tree / "aaa.txt"));

    job.finishing(job.results(), "Overwrite", "");
    for (const auto& [path, outcome] : job.finish_outcomes()) EXPECT_TRUE(outcome.written) << path;
    job.clear_export();
    EXPECT_EQ(read_all(secret), secret_before);
    EXPECT_EQ(read_all(tree / "aaa.txt"), "a X\n");
}

constexpr table_swap_case table_swap_cases[] = {
    {"LinkOutBeforePreparing", swap_kind::link_out, table_swap_at::before_preparing},
    {"LinkOutBeforeSearching", swap_kind::link_out, table_swap_at::before_searching},
    {"OtherFileBeforePreparing", swap_kind::other_file, table_swap_at::before_preparing},
    {"OtherFileBeforeSearching", swap_kind::other_file, table_swap_at::before_searching},
    {"FifoBeforePreparing", swap_kind::fifo, table_swap_at::before_preparing},
    {"FifoBeforeSearching", swap_kind::fifo, table_swap_at::before_searching},
    {"FollowedLinkTurnedOutBeforePreparing", swap_kind::followed_link_turned_out, table_swap_at::before_preparing},
    {"FollowedLinkTurnedOutBeforeSearching", swap_kind::followed_link_turned_out, table_swap_at::before_searching},
};

INSTANTIATE_TEST_SUITE_P(TableSwaps, ListedTableSwaps, ::testing::ValuesIn(table_swap_cases),
                         [](const ::testing::TestParamInfo<table_swap_case>& info) {
                             return std::string(info.param.name);
                         });

// Rows as they were listed are searched as they are: the walked file, the link the walk
// followed on purpose; a named row that is a link is still opened through it.
TEST(ListedTableRows, UnchangedAndNamedRowsAreSearched) {
    temp_folder tree, outside;
    tree.write("plain.txt", "needle\n");
    outside.write("target.txt", "needle\n");
    outside.write("named-target.txt", "needle\n");
    ASSERT_EQ(::symlink((outside / "target.txt").c_str(), (tree / "link.txt").c_str()), 0);
    const std::vector<walked_file> files = walk_paths({tree.path()}, links_out()).files;
    ASSERT_EQ(files.size(), 2u);
    std::vector<_file_> rows = listed_rows(files, search_test::terms("needle"));
    // Named by the user, after the walk: a link out of the tree is opened as it stands.
    ASSERT_EQ(::symlink((outside / "named-target.txt").c_str(), (tree / "named.txt").c_str()), 0);
    rows.push_back(search_test::row_for(tree / "named.txt", search_test::terms("needle"), 2));

    do_file table;
    table.set_do_file(rows);
    scan_job job;
    job.preparing(table);
    job.searching(table);
    for (const _file_& row : table.files) {
        EXPECT_EQ(row.reason, reason_none) << row.path;
        EXPECT_EQ(row.result, 1) << row.path;
        EXPECT_TRUE(job.results().contains(row.path)) << row.path;
    }
    job.clear_export();
}

}  // namespace
