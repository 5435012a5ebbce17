// The streamed search: files added from another thread while the workers run come back
// in the order added, each with the outcome a search call gives it; two names of one file
// are searched once; a stop ends the stream with only searched files handed back.
#include <gtest/gtest.h>
#include <unistd.h>

#include <string>
#include <thread>
#include <vector>

#include "Search_stream.h"
#include "search_test_support.h"

namespace {

using namespace search_test;

struct expected_file {
    std::string name;
    int32_t result;
    int32_t reason;
    size_t places;  // of a match
};

class SearchStream : public ::testing::Test {
protected:
    // Adds every file on a thread of its own, as a folder walk does.
    std::thread add_all(search_stream& stream, const std::vector<std::string>& names) {
        return std::thread([&stream, &names, this] {
            for (size_t k = 0; k < names.size(); ++k)
                stream.add(folder / names[k], names[k]);
            stream.close();
        });
    }

    temp_folder folder;
    scan_job job;
};

TEST_F(SearchStream, FilesComeBackInTheOrderAddedWithTheirOutcomes) {
    std::vector<expected_file> expected{
        {"a", 1, reason_none, 2},
        {"missing", -1, reason_cannot_open, 0},
        {"empty", -1, reason_empty, 0},
        {"a-hard", -1, reason_same_file, 0},  // a second name of "a"
        {"hay", -1, reason_no_match, 0},
    };
    folder.write("a", "needle, needle");
    folder.write("empty", "");
    ASSERT_EQ(::link((folder / "a").c_str(), (folder / "a-hard").c_str()), 0);
    folder.write("hay", "nothing");
    // Enough files of every size that workers finish them out of order.
    for (int k = 0; k < 600; ++k) {
        const std::string name = "f" + std::to_string(k);
        const bool match = k % 3 == 0;
        folder.write(name, std::string(static_cast<size_t>(k % 50) * 997, 'x') + (match ? "needle" : "hay"));
        expected.push_back({name, match ? 1 : -1, match ? reason_none : reason_no_match, match ? 1u : 0u});
    }
    std::vector<std::string> names;
    for (const expected_file& file : expected) names.push_back(file.name);

    search_stream stream(job, terms("needle"));
    std::thread adder = add_all(stream, names);
    size_t position = 0;
    while (std::optional<streamed_file> file = stream.next()) {
        ASSERT_LT(position, expected.size());
        const expected_file& want = expected[position];
        EXPECT_EQ(file->shown, want.name);
        EXPECT_EQ(file->row.index, static_cast<int32_t>(position));
        EXPECT_EQ(file->row.result, want.result) << want.name;
        EXPECT_EQ(file->row.reason, want.reason) << want.name;
        EXPECT_EQ(file->entry.has_value(), want.result == 1) << want.name;
        if (file->entry) {
            EXPECT_EQ(file->entry->begins[0].size(), want.places) << want.name;
        }
        if (want.reason == reason_same_file) {
            EXPECT_EQ(file->row.same_file, folder / "a");
        }
        stream.done_with(*file);
        EXPECT_FALSE(file->entry.has_value());
        ++position;
    }
    adder.join();
    EXPECT_EQ(position, expected.size());
}

TEST_F(SearchStream, StopEndsTheStreamWithOnlySearchedFilesHandedBack) {
    constexpr int32_t before_stop = 100, files = 1000;
    for (int k = 0; k < files; ++k) folder.write("f" + std::to_string(k), "a needle");

    search_stream stream(job, terms("needle"));
    // The stop comes while files are still being added: none added after it is searched.
    std::thread adder([&] {
        for (int32_t k = 0; k < files; ++k) {
            if (k == before_stop) job.request_stop();
            stream.add(folder / ("f" + std::to_string(k)));
        }
        stream.close();
    });
    int32_t last = -1;
    while (std::optional<streamed_file> file = stream.next()) {
        EXPECT_GT(file->row.index, last);
        EXPECT_LT(file->row.index, before_stop);
        last = file->row.index;
        EXPECT_EQ(file->row.result, 1) << file->row.path;
        stream.done_with(*file);
    }
    adder.join();
}

}  // namespace
