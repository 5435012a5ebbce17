// The floor of an in-place replacement: only the system calls no safe tool can do without,
// and nothing else. Lists a tree, and for each regular file opens, measures, reads and
// closes it; a file holding NEEDLE gets its new content in a nameless temporary file in its
// folder; every 128 such files are made durable together, then named and renamed over their
// inputs. No owner, mode, attribute, lock or recheck work, no reporting. Two threads share
// the files, as gravelkin's two workers do. A batch is made durable as FLOOR_SYNC says:
//   fsync      (the default) an fsync of each file, from 16 threads at once
//   fdatasync  the same with fdatasync
//   syncfs     one syncfs (which also waits for every other unwritten file of the file
//              system)
//   uring      an fdatasync of each file, all submitted to io_uring at once
//
// Usage: [FLOOR_SYNC=WAY] syscall_floor TREE NEEDLE REPLACEMENT
// (bench/peers.sh and bench/durable_batch.sh time it beside the tools)
#include <fcntl.h>
#include <liburing.h>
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

enum class sync_way { fsync, fdatasync, syncfs, uring };

sync_way way_asked() {
    const char* way = std::getenv("FLOOR_SYNC");
    const std::string_view name = way ? way : "fsync";
    if (name == "fdatasync") return sync_way::fdatasync;
    if (name == "syncfs") return sync_way::syncfs;
    if (name == "uring") return sync_way::uring;
    return sync_way::fsync;
}

// Flushes every file of the batch, from several threads at once so that the file system
// can serve them with few journal commits.
void flush_all(const std::vector<staged>& batch, bool data_only) {
    std::atomic<size_t> next{0};
    auto drain = [&] {
        for (size_t k; (k = next.fetch_add(1)) < batch.size();)
            data_only ? ::fdatasync(batch[k].fd) : ::fsync(batch[k].fd);
    };
    std::vector<std::thread> threads;
    for (int k = 0; k < 15; ++k) threads.emplace_back(drain);
    drain();
    for (std::thread& thread : threads) thread.join();
}

// Submits an fdatasync of every file of the batch in one call and waits for them all.
void flush_by_uring(const std::vector<staged>& batch) {
    io_uring ring;
    if (io_uring_queue_init(static_cast<unsigned>(batch.size()), &ring, 0) != 0) return flush_all(batch, true);
    for (const staged& file : batch) {
        io_uring_sqe* entry = io_uring_get_sqe(&ring);
        io_uring_prep_fsync(entry, file.fd, IORING_FSYNC_DATASYNC);
    }
    io_uring_submit_and_wait(&ring, static_cast<unsigned>(batch.size()));
    io_uring_queue_exit(&ring);
}

void commit(std::vector<staged>& batch, sync_way way) {
    if (batch.empty()) return;
    switch (way) {
    case sync_way::fsync: flush_all(batch, false); break;
    case sync_way::fdatasync: flush_all(batch, true); break;
    case sync_way::syncfs: ::syncfs(batch.front().fd); break;
    case sync_way::uring: flush_by_uring(batch); break;
    }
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

    const sync_way way = way_asked();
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
            if (batch.size() == 128) commit(batch, way);
        }
        commit(batch, way);
    };
    std::thread other(worker);
    worker();
    other.join();
    return 0;
}
