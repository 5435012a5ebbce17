// Where mapping a file starts to beat reading it: for files of 4 KiB to 4 MiB (in the page
// cache), the time to open, measure, get the bytes into memory, look at every one of them
// (memchr for a byte that is not there) and let go, by read() into a heap block and by
// mmap(). The engine maps files from the size where "map" becomes the faster one
// (map_threshold in engine/input/mapped_buffer.h).
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <stdlib.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace {

// 64 files of the size, so the loop does not hit one file's cached state only.
const std::vector<std::string>& files_of(size_t size) {
    static std::string folder = [] {
        std::string pattern = (std::filesystem::temp_directory_path() / "gk-read-or-map-XXXXXX").string();
        return std::string(::mkdtemp(pattern.data()));
    }();
    static std::vector<std::vector<std::string>> made(32);
    const size_t slot = static_cast<size_t>(__builtin_ctzll(size));
    if (made[slot].empty()) {
        for (int k = 0; k < 64; ++k) {
            const std::string path = folder + "/" + std::to_string(size) + "-" + std::to_string(k);
            std::ofstream(path, std::ios::binary) << std::string(size, 'x');
            made[slot].push_back(path);
        }
    }
    return made[slot];
}

void look_at(const char* bytes, size_t size) { benchmark::DoNotOptimize(std::memchr(bytes, '\n', size)); }

// Opens the next of the files in turn and measures it.
int open_next(const std::vector<std::string>& files, size_t& k, struct stat& info) {
    const int fd = ::open(files[k++ % files.size()].c_str(), O_RDONLY | O_CLOEXEC);
    ::fstat(fd, &info);
    return fd;
}

void by_read(benchmark::State& state) {
    const size_t size = static_cast<size_t>(state.range(0));
    const auto& files = files_of(size);
    size_t k = 0;
    for (auto _ : state) {
        struct stat info {};
        const int fd = open_next(files, k, info);
        char* block = static_cast<char*>(std::malloc(static_cast<size_t>(info.st_size)));
        benchmark::DoNotOptimize(::read(fd, block, static_cast<size_t>(info.st_size)));
        ::close(fd);
        look_at(block, size);
        std::free(block);
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * size));
}

void by_map(benchmark::State& state) {
    const size_t size = static_cast<size_t>(state.range(0));
    const auto& files = files_of(size);
    size_t k = 0;
    for (auto _ : state) {
        struct stat info {};
        const int fd = open_next(files, k, info);
        void* at = ::mmap(nullptr, static_cast<size_t>(info.st_size), PROT_READ, MAP_PRIVATE, fd, 0);
        ::close(fd);
        look_at(static_cast<const char*>(at), size);
        ::munmap(at, static_cast<size_t>(info.st_size));
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * size));
}

BENCHMARK(by_read)->RangeMultiplier(4)->Range(4 << 10, 4 << 20);
BENCHMARK(by_map)->RangeMultiplier(4)->Range(4 << 10, 4 << 20);

}  // namespace

BENCHMARK_MAIN();
