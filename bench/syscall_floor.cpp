// The floor of an in-place replacement: only the system calls no safe tool can do without,
// and nothing else. Lists a tree, and for each regular file opens, measures, reads and
// closes it; a file holding NEEDLE gets its new content in a nameless temporary file in its
// folder; every 128 such files are made durable together, then named and renamed over their
// inputs. No owner, mode, attribute, lock or recheck work, no reporting. Two threads share
// the files, as gravelkin's two workers do. A batch is made durable as gravelkin does it,
// with an fsync of each file from 16 threads at once; with FLOOR_SYNCFS=1 set, with one
// syncfs instead (which also waits for every other unwritten file of the file system).
//
// Usage: syscall_floor TREE NEEDLE REPLACEMENT     (bench/peers.sh times it beside the tools)
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

namespace {

struct staged {
    int fd;
    std::string target;
};

// The file's content with every NEEDLE replaced, or "" when it holds none.
std::string replaced(std::string_view content, std::string_view needle, std::string_view replacement) {
    std::string out;
    size_t from = 0;
    for (size_t at; (at = content.find(needle, from)) != std::string_view::npos; from = at + needle.size()) {
        out.append(content.substr(from, at - from));
        out.append(replacement);
    }
    if (from == 0) return out;
    out.append(content.substr(from));
    return out;
}

// Flushes every file of the batch with fsync, from several threads at once so that the
// file system can serve them with few journal commits.
void fsync_all(const std::vector<staged>& batch) {
    std::atomic<size_t> next{0};
    auto drain = [&] {
        for (size_t k; (k = next.fetch_add(1)) < batch.size();) ::fsync(batch[k].fd);
    };
    std::vector<std::thread> threads;
    for (int k = 0; k < 15; ++k) threads.emplace_back(drain);
    drain();
    for (std::thread& thread : threads) thread.join();
}

void commit(std::vector<staged>& batch) {
    if (batch.empty()) return;
    if (std::getenv("FLOOR_SYNCFS"))
        ::syncfs(batch.front().fd);
    else
        fsync_all(batch);
    for (const staged& file : batch) {
        const std::string self = "/proc/self/fd/" + std::to_string(file.fd);
        const std::string temp = file.target + ".floor-tmp";
        if (::linkat(AT_FDCWD, self.c_str(), AT_FDCWD, temp.c_str(), AT_SYMLINK_FOLLOW) == 0)
            ::rename(temp.c_str(), file.target.c_str());
        ::close(file.fd);
    }
    batch.clear();
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 4) {
        std::fprintf(stderr, "usage: %s TREE NEEDLE REPLACEMENT\n", argv[0]);
        return 2;
    }
    const std::string_view needle = argv[2], replacement = argv[3];
    std::vector<std::string> files;
    for (const auto& entry : std::filesystem::recursive_directory_iterator(argv[1]))
        if (entry.is_regular_file()) files.push_back(entry.path().string());

    std::atomic<size_t> next{0};
    auto worker = [&] {
        std::vector<staged> batch;
        std::string content;
        for (size_t k; (k = next.fetch_add(1)) < files.size();) {
            const int fd = ::open(files[k].c_str(), O_RDONLY | O_CLOEXEC);
            if (fd < 0) continue;
            struct stat info {};
            ::fstat(fd, &info);
            content.resize(static_cast<size_t>(info.st_size));
            const ssize_t got = ::read(fd, content.data(), content.size());
            ::close(fd);
            if (got <= 0) continue;
            const std::string out = replaced(std::string_view(content.data(), static_cast<size_t>(got)), needle, replacement);
            if (out.empty()) continue;
            const std::string folder = std::filesystem::path(files[k]).parent_path().string();
            const int temp = ::open(folder.c_str(), O_TMPFILE | O_WRONLY | O_CLOEXEC, 0644);
            if (temp < 0 || ::write(temp, out.data(), out.size()) != static_cast<ssize_t>(out.size())) continue;
            batch.push_back({temp, files[k]});
            if (batch.size() == 128) commit(batch);
        }
        commit(batch);
    };
    std::thread other(worker);
    worker();
    other.join();
    return 0;
}
