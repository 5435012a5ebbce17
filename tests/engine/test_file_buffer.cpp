// File buffers, result copies and the two exports that serve the results.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include "input/buffer_load.h"
#include "search_test_support.h"

namespace {

using namespace search_test;

// f_destroy on null does nothing, and a second f_destroy on a released buffer does nothing. A
// released buffer refuses to load, and a buffer made with no file still gets an empty name.
TEST(FileBuffer, DestroyIsSafeOnNullAndTwice) {
    f_destroy(nullptr);
    auto buffer = f_create(nullptr, 4);
    ASSERT_TRUE(buffer);
    EXPECT_STREQ(buffer->name, "");
    f_attach_name(buffer.get(), "name");
    f_destroy(buffer.get());
    EXPECT_TRUE(buffer->released);
    EXPECT_EQ(buffer->data, nullptr);
    f_destroy(buffer.get());
    EXPECT_EQ(f_load(buffer.get()), -1);
}

TEST(FileBuffer, LoadsTheWholeFileAndWhatItLookedLike) {
    temp_folder folder;
    const std::string path = folder.write("f", std::string("ab\0cd", 5));
    std::FILE* file = std::fopen(path.c_str(), "rb");
    auto buffer = f_create(file, 5);
    EXPECT_EQ(f_attach_name(buffer.get(), path), 5);
    ASSERT_EQ(f_load(buffer.get()), 0);
    EXPECT_EQ(std::string(buffer->data, 5), std::string("ab\0cd", 5));
    EXPECT_STREQ(buffer->name, path.c_str());
    struct stat info {};
    ::stat(path.c_str(), &info);
    EXPECT_EQ(buffer->disk_size, 5);
    // The modification time is kept in nanoseconds: seconds times 1e9 plus the nanosecond part.
    EXPECT_EQ(buffer->disk_mtime_ns, info.st_mtim.tv_sec * 1000000000LL + info.st_mtim.tv_nsec);
    std::fclose(file);

    buffer->fp = nullptr;
    EXPECT_EQ(f_load(buffer.get()), -1);
}

// The buffer was sized for 100 bytes before the file shrank to 40. The load reports failure, the
// 40 bytes that exist are read, and the other 60 stay zero.
TEST(FileBuffer, FileThatShrankFailsTheLoadWithoutReadingPastIt) {
    temp_folder folder;
    const std::string path = folder.write("f", std::string(100, 'x'));
    std::FILE* file = std::fopen(path.c_str(), "rb");
    auto buffer = f_create(file, 100);
    ASSERT_EQ(::truncate(path.c_str(), 40), 0);
    EXPECT_EQ(f_load(buffer.get()), -1);
    EXPECT_EQ(std::string(buffer->data, 40), std::string(40, 'x'));
    EXPECT_EQ(std::string(buffer->data + 40, 60), std::string(60, '\0'));
    std::fclose(file);
}

// Searches two real files, "a" holding one "key" and "b" holding two, so the global result_map
// ends with one entry for each. The export is cleared before the search and after each test, so no
// entry from another test is left.
class Results : public ::testing::Test {
protected:
    void SetUp() override {
        table.set_do_file({row_for(folder.write("a", "key"), terms("key"), 0),
                           row_for(folder.write("b", "key key"), terms("key"), 1)});
        preparing(table);
        _clear_export();
        searching(table);
        ASSERT_EQ(result_map.size(), 2u);
    }
    void TearDown() override { _clear_export(); }

    temp_folder folder;
    do_file table;
};

// filt_file replaces the target's contents with copies of the results. The stale key is gone, "key
// key" gives begins 0 and 4 and ends 3 and 7, and each copy points to the same buffer as
// result_map.
TEST_F(Results, CopiesShareBuffersAndClearingReleasesThem) {
    result_map_type copy;
    copy["stale"] = {};
    filt_file(copy);
    ASSERT_EQ(copy.size(), 2u);
    EXPECT_EQ(copy.count("stale"), 0u);
    const _pack& entry = copy.at(table.files[1].path);
    EXPECT_EQ(entry.begins[0], (std::vector<file_offset>{0, 4}));
    EXPECT_EQ(entry.ends[0], (std::vector<file_offset>{3, 7}));
    EXPECT_EQ(entry.buffer, result_map.at(table.files[1].path).buffer);

    filt_file(result_map);
    EXPECT_EQ(result_map.size(), 2u);

    // Clearing the export empties result_map and releases the shared buffers, which the copy still
    // sees.
    _clear_export();
    EXPECT_TRUE(result_map.empty());
    EXPECT_TRUE(entry.buffer->released);  // seen through the host's copy
    f_destroy(entry.buffer.get());        // the host releasing it again does nothing
}

}  // namespace
