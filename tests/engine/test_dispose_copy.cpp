// The writer's copies of a mapped input's unchanged runs, made by the kernel from file to
// file: where the kernel refuses (another file system, no support) the rest is written
// from the mapping and the output is the same, byte for byte; a copy that fails or ends
// early is never taken for a whole output.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <filesystem>
#include <functional>

#include "base/fault_hooks.h"
#include "input/buffer_load.h"
#include "write/buffered_output.h"
#include "test_dispose_support.h"

using namespace dispose_test;

namespace {

// Stands in for copy_file_range while a test runs; counts its calls.
std::function<ssize_t(int, off_t*, int, size_t)> copy_behaviour;
int copy_calls = 0;
ssize_t run_copy_behaviour(int in, off_t* in_offset, int out, size_t count) {
    ++copy_calls;
    return copy_behaviour(in, in_offset, out, count);
}

ssize_t kernel_copy(int in, off_t* in_offset, int out, size_t count) {
    return ::copy_file_range(in, in_offset, out, nullptr, count, 0);
}

ssize_t refuse_with(int error) {
    errno = error;
    return -1;
}

struct copy_case {
    const char* name;
    std::function<ssize_t(int, off_t*, int, size_t)> behaviour;
    bool written;  // else refused with "cannot write", leaving nothing
};
void PrintTo(const copy_case& row, std::ostream* out) { *out << row.name; }

// Refuses once the first piece has been copied: the rest must follow on from there.
std::function<ssize_t(int, off_t*, int, size_t)> refuse_after_first(int error) {
    return [error, copied = false](int in, off_t* in_offset, int out, size_t count) mutable {
        if (copied) return refuse_with(error);
        copied = true;
        return kernel_copy(in, in_offset, out, count);
    };
}

// A file of varied bytes (so a piece copied from the wrong offset shows), large enough to
// be mapped, with "needle" at three places.
std::string input_content() {
    std::string content(6u << 20, '\0');
    for (size_t k = 0; k < content.size(); ++k) content[k] = static_cast<char>('a' + (k * 7 + k / 4099) % 26);
    for (size_t at : {size_t{100}, size_t{3u << 20}, content.size() - 6}) content.replace(at, 6, "needle");
    return content;
}

// The file at `path` mapped as the search maps it.
std::shared_ptr<f_buffer> mapped_buffer(const std::string& path) {
    struct stat info {};
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0 || ::fstat(fd, &info) != 0) return nullptr;
    std::shared_ptr<f_buffer> buffer = f_create_unfilled(info.st_size);
    const bool mapped = f_attach_name(buffer.get(), path) >= 0 && f_map_descriptor(*buffer, fd, info);
    ::close(fd);
    return mapped ? buffer : nullptr;
}

class DisposeCopy : public ::testing::TestWithParam<copy_case> {
protected:
    void SetUp() override { hooks->copy_range = run_copy_behaviour; }
    void TearDown() override { copy_behaviour = nullptr; }
    scoped_fault_hooks hooks;

    // Writes `input` replacing every "needle" by "#", with the output in its own folder
    // or over the input; the written bytes, or nullopt with the reason in `failure`.
    std::optional<std::string> write(const std::string& save_folder, std::string& failure) {
        write_file(input, original);
        copy_calls = 0;
        copy_behaviour = GetParam().behaviour;  // afresh: some behaviours change as they go
        dispose writer;
        writer.pack = make_pack(mapped_buffer(input), replace_with("#"), places);
        writer.file_name = input;
        writer.save_folder = save_folder;
        writer.customize_folder = out.path();
        const bool written = writer.apply() == 1;
        failure = writer.failure;
        if (!written) return std::nullopt;
        return read_file(writer.written_path);
    }

    temp_folder data, out;
    std::string input = data / "big.log";
    std::string original = input_content();
    std::vector<found_range> places{{0, 100, 106}, {0, 3 << 20, (3 << 20) + 6},
                                    {0, static_cast<file_offset>(original.size()) - 6,
                                     static_cast<file_offset>(original.size())}};
};

TEST_P(DisposeCopy, OutputIsTheSameOrNothing) {
    std::string expected = original;
    for (auto place = places.rbegin(); place != places.rend(); ++place)
        expected.replace(static_cast<size_t>(place->begin), static_cast<size_t>(place->end - place->begin), "#");
    for (const char* save_folder : {"Customize", "Overwrite"}) {
        std::string failure;
        const std::optional<std::string> written = write(save_folder, failure);
        if (GetParam().written) {
            ASSERT_TRUE(written) << save_folder << ": " << failure;
            EXPECT_TRUE(*written == expected) << save_folder;
        } else {
            EXPECT_FALSE(written) << save_folder;
            EXPECT_EQ(failure, "cannot write") << save_folder;
            EXPECT_TRUE(read_file(input) == original) << save_folder;
        }
        EXPECT_GT(copy_calls, 0) << save_folder;
    }
}

INSTANTIATE_TEST_SUITE_P(
    rows, DisposeCopy,
    ::testing::Values(
        copy_case{"copied_by_the_kernel", kernel_copy, true},
        copy_case{"in_small_pieces",
                  [](int in, off_t* at, int out, size_t count) { return kernel_copy(in, at, out, std::min<size_t>(count, 4097)); },
                  true},
        copy_case{"other_file_system", [](int, off_t*, int, size_t) { return refuse_with(EXDEV); }, true},
        copy_case{"not_between_these_files", [](int, off_t*, int, size_t) { return refuse_with(EINVAL); }, true},
        copy_case{"no_such_call", [](int, off_t*, int, size_t) { return refuse_with(ENOSYS); }, true},
        copy_case{"not_supported", [](int, off_t*, int, size_t) { return refuse_with(EOPNOTSUPP); }, true},
        copy_case{"refused_after_a_first_piece", refuse_after_first(EXDEV), true},
        copy_case{"read_error", [](int, off_t*, int, size_t) { return refuse_with(EIO); }, false},
        copy_case{"read_error_after_a_first_piece", refuse_after_first(EIO), false},
        copy_case{"input_ends_early", [](int, off_t*, int, size_t) { return ssize_t{0}; }, false}),
    [](const auto& info) { return std::string(info.param.name); });

// A buffer on the heap holds the bytes as the search read them: they are written from
// memory, never copied from the file, which may hold other bytes by now.
TEST(DisposeCopyHeap, BufferReadOntoTheHeapIsNeverCopiedFromTheFile) {
    temp_folder data;
    const std::string input = data / "small.log";
    write_file(input, std::string(1 << 20, 'x') + "needle");
    copy_calls = 0;
    copy_behaviour = kernel_copy;
    scoped_fault_hooks hooks;
    hooks->copy_range = run_copy_behaviour;
    const std::optional<std::string> written =
        written_output(make_pack(make_buffer(input, *read_file(input)), replace_with("#"), {{0, 1 << 20, (1 << 20) + 6}}));
    ASSERT_TRUE(written);
    EXPECT_TRUE(*written == std::string(1 << 20, 'x') + "#");
    EXPECT_EQ(copy_calls, 0);
}

// A mapped input on another file system than the output (memory against the disk, where
// the machine has both): the kernel refuses the copy and the output is still whole.
TEST(DisposeCopyAcross, InputOnAnotherFileSystem) {
    const std::filesystem::path memory = "/dev/shm";
    temp_folder out;
    struct stat memory_info {}, out_info {};
    if (::stat(memory.c_str(), &memory_info) != 0 || ::stat(out.path().c_str(), &out_info) != 0 ||
        memory_info.st_dev == out_info.st_dev || ::access(memory.c_str(), W_OK) != 0)
        GTEST_SKIP() << "no second, writable file system at " << memory;
    const std::string input = (memory / ("gk-test-" + std::to_string(::getpid()) + ".log")).string();
    const std::string content = input_content();
    write_file(input, content);
    std::string failure;
    const std::optional<std::string> written =
        written_output(make_pack(mapped_buffer(input), replace_with("#"), {{0, 100, 106}}), &failure);
    ::unlink(input.c_str());
    ASSERT_TRUE(written) << failure;
    EXPECT_TRUE(*written == std::string(content).replace(100, 6, "#"));
}

}  // namespace

namespace {

// The holes of a sparse input (a disk image) stay holes in the output, which reads the
// same: the copy spends no disk on them, also where the output ends in one.
TEST(DisposeCopySparse, HolesStayHoles) {
    temp_folder data;
    const std::string input = data / "disk.img";
    constexpr size_t mib = size_t{1} << 20;
    std::string content(16 * mib, '\0');
    content.replace(0, 6, "needle");
    content.replace(5 * mib, 6, "needle");
    write_file(input, content.substr(0, 5 * mib + 6));
    ASSERT_EQ(::truncate(input.c_str(), static_cast<off_t>(content.size())), 0);
    struct stat input_status {};
    ::stat(input.c_str(), &input_status);
    if (input_status.st_blocks * 512 > static_cast<blkcnt_t>(8 * mib))
        GTEST_SKIP() << "the temporary folder's file system refuses sparse files";
    // Make the written part a hole too, but for the places: the file holds 16 MiB of holes
    // and two blocks of data.
    const int fd = ::open(input.c_str(), O_RDWR | O_CLOEXEC);
    ASSERT_GE(fd, 0);
    ASSERT_EQ(::fallocate(fd, FALLOC_FL_PUNCH_HOLE | FALLOC_FL_KEEP_SIZE, 4096, 5 * mib - 4096), 0);
    ::close(fd);

    temp_folder out;
    dispose writer;
    writer.pack = make_pack(mapped_buffer(input), replace_with("#"), {{0, 0, 6}});
    writer.file_name = input;
    writer.save_folder = "Customize";
    writer.customize_folder = out.path();
    ASSERT_EQ(writer.apply(), 1) << writer.failure;
    EXPECT_TRUE(read_file(writer.written_path) == std::string(content).replace(0, 6, "#"));
    struct stat written {};
    ASSERT_EQ(::stat(writer.written_path.c_str(), &written), 0);
    EXPECT_LT(written.st_blocks * 512, static_cast<blkcnt_t>(mib));
}

}  // namespace
