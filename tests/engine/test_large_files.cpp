// Files past 4 GiB: found places keep their 64-bit offsets through the search, the result
// entry and the writer. The file is sparse, so it costs no disk space; the outputs are
// read only around the places, never whole.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <string>

#include "Asearch.h"
#include "search_test_support.h"

using namespace engine_test;
using namespace search_test;

namespace {

constexpr file_offset gib = file_offset{1} << 30;
constexpr file_offset file_size = 5 * gib;
constexpr file_offset past_4_gib = 4 * gib + 10;
constexpr file_offset near_the_end = file_size - 100;

// Reads `count` bytes at `offset` of the file at `path` ("" when they are not all there).
std::string bytes_at(const std::string& path, file_offset offset, size_t count) {
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) return "";
    std::string bytes(count, '\0');
    const ssize_t got = ::pread(fd, bytes.data(), count, offset);
    ::close(fd);
    return got == static_cast<ssize_t>(count) ? bytes : "";
}

file_offset size_of(const std::string& path) {
    struct stat info {};
    return ::stat(path.c_str(), &info) == 0 ? info.st_size : -1;
}

class LargeFile : public ::testing::Test {
protected:
    void SetUp() override {
        path = folder / "disk.img";
        const int fd = ::open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
        ASSERT_GE(fd, 0);
        const bool made = ::ftruncate(fd, file_size) == 0 &&
                          ::pwrite(fd, "needle", 6, past_4_gib) == 6 &&
                          ::pwrite(fd, "needle", 6, near_the_end) == 6;
        struct stat info {};
        ::fstat(fd, &info);
        ::close(fd);
        // A file system without holes would spend 5 GiB of disk on it.
        if (!made || info.st_blocks * 512 > 64 * (file_offset{1} << 20))
            GTEST_SKIP() << "the temporary folder's file system refuses sparse files";
    }

    // Searches the file with `opts` (replacing "needle" by "pin"), writes the output into
    // `out` and returns the output's path ("" when nothing was written).
    std::string search_and_write(const options& opts) {
        do_file table;
        table.set_do_file({row_for(path, opts)});
        job.preparing(table);
        job.searching(table);
        EXPECT_EQ(table.files[0].length, file_size);
        EXPECT_EQ(table.files[0].result, 1) << row_failure_text(table.files[0]);
        if (table.files[0].result != 1) return "";
        job.finishing(job.results(), "Customize", out.path());
        const finish_outcome outcome = job.finish_outcomes().at(path);
        EXPECT_TRUE(outcome.written) << outcome.reason;
        return outcome.written ? outcome.output_path : "";
    }

    temp_folder folder, out;
    std::string path;
    scan_job job;
};

options replacing_needle() {
    options opts = terms("needle");
    opts.operates = operation_choice::replace;
    opts.replace_text = "pin";
    return opts;
}

TEST_F(LargeFile, entire_mode_finds_and_writes_places_past_4_gib) {
    const std::string written = search_and_write(replacing_needle());
    const _pack& entry = job.results().at(path);
    EXPECT_EQ(entry.begins[0], (std::vector<file_offset>{past_4_gib, near_the_end}));
    EXPECT_EQ(entry.ends[0], (std::vector<file_offset>{past_4_gib + 6, near_the_end + 6}));
    ASSERT_FALSE(written.empty());

    // Each replacement is 3 bytes shorter than the found text.
    EXPECT_EQ(size_of(written), file_size - 6);
    EXPECT_EQ(bytes_at(written, past_4_gib - 2, 7), std::string("\0\0pin\0\0", 7));
    EXPECT_EQ(bytes_at(written, near_the_end - 3 - 2, 7), std::string("\0\0pin\0\0", 7));
    EXPECT_EQ(bytes_at(written, file_size - 6 - 4, 4), std::string(4, '\0'));
    EXPECT_EQ(bytes_at(path, near_the_end, 6), "needle");  // the input is left as it was
}

TEST_F(LargeFile, block_mode_starts_past_4_gib) {
    options opts = replacing_needle();
    opts.position = position_choice::block;
    opts.block_start = past_4_gib + 1;  // after the first place's first byte
    opts.block_finish = 0;              // to the end of the file
    const std::string written = search_and_write(opts);
    const _pack& entry = job.results().at(path);
    EXPECT_EQ(entry.begins[0], (std::vector<file_offset>{near_the_end}));
    ASSERT_FALSE(written.empty());

    EXPECT_EQ(size_of(written), file_size - 3);
    EXPECT_EQ(bytes_at(written, past_4_gib, 6), "needle");
    EXPECT_EQ(bytes_at(written, near_the_end - 1, 5), std::string("\0pin\0", 5));
}

}  // namespace
