// A reader going through a large mapping gives back the pages behind it: the resident
// memory falls, the bytes still read right afterwards, and a file that shrinks after its
// pages were given back still reads zeros and marks the mapping damaged.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <fstream>
#include <string>

#include "input/mapped_buffer.h"

namespace {

constexpr int64_t mib = int64_t{1} << 20;
constexpr int64_t file_size = 192 * mib;
constexpr int64_t marks[] = {0, 100 * mib, file_size - 8};

int64_t resident_bytes() {
    std::ifstream statm("/proc/self/statm");
    int64_t size = 0, resident = 0;
    statm >> size >> resident;
    return resident * ::sysconf(_SC_PAGESIZE);
}

class MappedRelease : public ::testing::Test {
protected:
    void SetUp() override {
        path = ::testing::TempDir() + "gk_mapped_release_XXXXXX";
        fd = ::mkstemp(path.data());
        ASSERT_GE(fd, 0);
        ASSERT_EQ(::ftruncate(fd, file_size), 0);
        for (int64_t at : marks) ASSERT_EQ(::pwrite(fd, "mark", 4, at), 4);
        mapping = file_mapping::map(fd, file_size);
        ASSERT_TRUE(mapping);
    }
    void TearDown() override {
        mapping.reset();
        if (fd >= 0) ::close(fd);
        std::remove(path.c_str());
    }

    // Reads every page, as a search does (volatile: the reads happen even when the sum
    // is not looked at).
    int64_t touch_all() const {
        const volatile char* bytes = mapping->bytes();
        int64_t sum = 0;
        for (int64_t at = 0; at < file_size; at += 4096) sum += bytes[at];
        return sum;
    }

    std::string path;
    int fd = -1;
    std::shared_ptr<file_mapping> mapping;
};

}  // namespace

TEST_F(MappedRelease, PagesBehindTheReaderLeaveTheResidentSetAndStillRead) {
    const int64_t before = resident_bytes();
    const int64_t sum = touch_all();
    ASSERT_GT(resident_bytes() - before, 150 * mib) << "the pages were not made resident";

    const int64_t touched = resident_bytes();
    file_mapping::release_behind(mapping->bytes() + file_size - 1);
    EXPECT_LT(resident_bytes(), touched - 150 * mib);

    // Read again: the same bytes come back from the file, and the mapping is sound.
    for (int64_t at : marks) EXPECT_EQ(std::string(mapping->bytes() + at, 4), "mark") << at;
    EXPECT_EQ(touch_all(), sum);
    EXPECT_FALSE(mapping->damaged());
}

TEST_F(MappedRelease, ShortStepsReleaseNothingAndANewPassStartsAgain) {
    touch_all();
    const int64_t touched = resident_bytes();
    file_mapping::release_behind(mapping->bytes() + file_mapping::release_step / 2);
    EXPECT_GT(resident_bytes(), touched - 16 * mib) << "released before a whole step";

    file_mapping::release_behind(mapping->bytes() + file_size - 1);
    touch_all();
    // A second pass from the start: its pages go back again as it goes.
    const int64_t second = resident_bytes();
    file_mapping::release_behind(mapping->bytes() + 4096);
    file_mapping::release_behind(mapping->bytes() + file_size - 1);
    EXPECT_LT(resident_bytes(), second - 150 * mib);
}

TEST_F(MappedRelease, FileShrunkAfterAReleaseReadsZerosAndIsDamaged) {
    touch_all();
    file_mapping::release_behind(mapping->bytes() + file_size - 1);
    ASSERT_EQ(::ftruncate(fd, 10 * mib), 0);
    EXPECT_EQ(std::string(mapping->bytes() + marks[0], 4), "mark");
    EXPECT_EQ(std::string(mapping->bytes() + marks[1], 4), std::string(4, '\0'));
    EXPECT_TRUE(mapping->damaged());
}
