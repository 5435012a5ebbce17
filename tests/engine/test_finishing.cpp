// The finishing step: every entry written where the save folder says, and each entry's
// outcome left for the host.
#include <gtest/gtest.h>

#include <filesystem>

#include "Asearch.h"
#include "job/default_job.h"
#include "File_aux.h"
#include "test_dispose_support.h"

using namespace dispose_test;

namespace {

// Each test gets its own home, data and output folders. HOME and XDG_CONFIG_HOME point into that
// home for the life of the fixture, so the Default save folder lands inside it.
class FinishingStep : public ::testing::Test {
protected:
    temp_folder home, data, out;
    scoped_env home_env{"HOME", home.path()};
    scoped_env config_env{"XDG_CONFIG_HOME", home / ".config"};
    result_map_type results;

    // Made so the Default save folder finds its Documents folder in the test's home.
    void SetUp() override { std::filesystem::create_directories(home / "Documents"); }

    // A matched file "<name>" holding "abc", with "b" found.
    std::string add_entry(const std::string& name) {
        const std::string path = data / name;
        write_file(path, "abc");
        // The buffer is made after the file is written, so it records the file's size and times as
        // the search would.
        results[path] = make_pack(make_buffer(path, "abc"), replace_with("X"), {{0, 1, 2}});
        return path;
    }
};

// With no entries the workflow is back to 0, no outcome is kept and the output folder stays empty.
TEST_F(FinishingStep, empty_map_writes_nothing) {
    finishing(results, "Customize", out.path());
    EXPECT_EQ(get_workflow(), 0);
    EXPECT_TRUE(finish_outcomes().empty());
    EXPECT_TRUE(std::filesystem::is_empty(out.path()));
}

TEST_F(FinishingStep, every_entry_of_several_groups_is_written) {
    std::vector<std::string> paths;
    for (int i = 0; i < 12; ++i) paths.push_back(add_entry("f" + std::to_string(i) + ".txt"));
    finishing(results, "Customize", out.path());

    EXPECT_EQ(get_workflow(), 0);
    EXPECT_EQ(get_items_done(), 12);
    const auto outcomes = finish_outcomes();
    ASSERT_EQ(outcomes.size(), 12u);
    for (const std::string& path : paths) {
        const finish_outcome& outcome = outcomes.at(path);
        EXPECT_TRUE(outcome.written) << outcome.reason;
        // Each output lands at the output folder followed by the full input path.
        EXPECT_EQ(outcome.output_path, out.path() + path);
        EXPECT_EQ(read_file(outcome.output_path), "aXc");
        EXPECT_EQ(read_file(path), "abc");
    }
    // The entries are left as they were, ready to be finished again.
    const _pack& entry = results.at(paths[0]);
    EXPECT_FALSE(entry.buffer->released);
    EXPECT_EQ(entry.begins[0], std::vector<file_offset>{1});
}

// Releasing one entry's buffer before finishing fails that entry alone, with no output path and
// the buffer_released code.
TEST_F(FinishingStep, each_outcome_says_why_nothing_was_written) {
    const std::string good = add_entry("good.txt");
    const std::string released = add_entry("released.txt");
    f_destroy(results.at(released).buffer.get());
    finishing(results, "Customize", out.path());

    const auto outcomes = finish_outcomes();
    EXPECT_TRUE(outcomes.at(good).written);
    const finish_outcome& failed = outcomes.at(released);
    EXPECT_FALSE(failed.written);
    EXPECT_EQ(failed.output_path, "");
    EXPECT_EQ(failed.reason, "buffer released");
    EXPECT_EQ(failed.code, write_failure::buffer_released);
}

TEST_F(FinishingStep, default_then_overwrite_from_the_searched_content) {
    const std::string path = add_entry("a.txt");
    finishing(results, "Default", "");
    // The Default save folder writes below Documents in the test's home, keeping the input's full
    // path.
    EXPECT_EQ(read_file(home.path() + "/Documents/Gravelkin" + path), "aXc");
    EXPECT_EQ(read_file(path), "abc");

    finishing(results, "Overwrite", "");
    EXPECT_TRUE(finish_outcomes().at(path).written) << finish_outcomes().at(path).reason;
    // Overwrite replaces the input file itself.
    EXPECT_EQ(read_file(path), "aXc");

    // Finishing the same results again is this program's own change, not someone else's.
    finishing(results, "Overwrite", "");
    EXPECT_TRUE(finish_outcomes().at(path).written) << finish_outcomes().at(path).reason;
    EXPECT_EQ(read_file(path), "aXc");
}

// Outputs are flushed in batches: hundreds of files, more than one batch, are all replaced
// whole; one whose input changed after the search fails alone, the rest of its batch is
// written, and no temporary file stays behind.
TEST_F(FinishingStep, overwrite_in_batches_fails_only_the_changed_file) {
    // Three hundred entries. paths[150] is rewritten as "abcd" after its buffer recorded the
    // three-byte file, so its size on disk no longer matches.
    std::vector<std::string> paths;
    for (int i = 0; i < 300; ++i) paths.push_back(add_entry("f" + std::to_string(i) + ".txt"));
    const std::string& changed = paths[150];
    write_file(changed, "abcd");
    finishing(results, "Overwrite", "");

    const auto outcomes = finish_outcomes();
    ASSERT_EQ(outcomes.size(), paths.size());
    EXPECT_EQ(outcomes.at(changed).reason, "changed since search");
    EXPECT_EQ(outcomes.at(changed).code, write_failure::changed_since_search);
    EXPECT_EQ(read_file(changed), "abcd");
    for (const std::string& path : paths) {
        if (path == changed) continue;
        EXPECT_TRUE(outcomes.at(path).written) << path << ": " << outcomes.at(path).reason;
        EXPECT_EQ(read_file(path), "aXc") << path;
    }
    // The data folder must hold exactly the 300 inputs, so no temporary file is left there.
    size_t entries = 0;
    for ([[maybe_unused]] const auto& entry : std::filesystem::directory_iterator(data.path())) ++entries;
    EXPECT_EQ(entries, paths.size());
}

// finish_outcomes holds only the latest call's entries. The first file's outcome is gone, and the
// second file, sent to a folder that does not exist, fails with output_folder_missing.
TEST_F(FinishingStep, outcomes_belong_to_the_latest_call) {
    const std::string first = add_entry("first.txt");
    finishing(results, "Customize", out.path());
    results.clear();
    const std::string second = add_entry("second.txt");
    finishing(results, "Customize", data / "missing");

    const auto outcomes = finish_outcomes();
    EXPECT_EQ(outcomes.count(first), 0u);
    EXPECT_EQ(outcomes.at(second).reason, "output folder missing");
    EXPECT_EQ(outcomes.at(second).code, write_failure::output_folder_missing);
}

}  // namespace
