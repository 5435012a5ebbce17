// Hidden temporary files: their names, and the removal of those a killed run left behind.
#include <dirent.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <charconv>
#include <mutex>
#include <string_view>
#include <unordered_set>

#include "base/paths.h"
#include "replace/temporaries.h"

namespace {

constexpr std::string_view name_prefix = ".gravelkin-";
constexpr std::string_view name_suffix = ".tmp";

// The process id in a temporary file's name ".gravelkin-<pid>-<n>.tmp", or -1 when the
// name is not one of ours.
pid_t owner_of(std::string_view name) {
    if (!name.starts_with(name_prefix) || !name.ends_with(name_suffix)) return -1;
    name.remove_prefix(name_prefix.size());
    name.remove_suffix(name_suffix.size());
    const size_t dash = name.find('-');
    if (dash == std::string_view::npos || dash == 0 || dash + 1 == name.size()) return -1;
    for (char c : name.substr(dash + 1))
        if (c < '0' || c > '9') return -1;
    pid_t pid = -1;
    const auto [end, error] = std::from_chars(name.data(), name.data() + dash, pid);
    if (error != std::errc() || end != name.data() + dash || pid <= 0) return -1;
    return pid;
}

// A process that exists, even one this user may not signal, is alive. A process id can be
// reused, so a stale file may be kept a while longer; a live writer's file is never taken.
bool process_alive(pid_t pid) {
    return pid == ::getpid() || ::kill(pid, 0) == 0 || errno != ESRCH;
}

// `folder` opened at `at` (AT_FDCWD: by its path), never through a link below `at`.
void remove_in(int at, const std::string& folder) {
    const int opened = ::openat(at, folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC | (at == AT_FDCWD ? 0 : O_NOFOLLOW));
    DIR* listing = opened >= 0 ? ::fdopendir(opened) : nullptr;
    if (!listing) {
        if (opened >= 0) ::close(opened);
        return;
    }
    const int folder_fd = ::dirfd(listing);
    while (const dirent* entry = ::readdir(listing)) {
        const pid_t owner = owner_of(entry->d_name);
        if (owner < 0 || process_alive(owner)) continue;
        struct stat status {};
        if (::fstatat(folder_fd, entry->d_name, &status, AT_SYMLINK_NOFOLLOW) == 0 &&
            S_ISREG(status.st_mode))
            ::unlinkat(folder_fd, entry->d_name, 0);
    }
    ::closedir(listing);
}

}  // namespace

std::string temporary_name(const std::string& folder) {
    static std::atomic<unsigned> counter{0};
    static const pid_t self = ::getpid();  // asked once: the engine never forks
    return join_path(folder, std::string(name_prefix) + std::to_string(self) + "-" +
                                 std::to_string(counter.fetch_add(1)) + std::string(name_suffix));
}

void remove_stale_temporaries(const std::string& folder, int folder_fd) {
    static std::mutex guard;
    static std::unordered_set<std::string> cleaned;
    {
        const std::lock_guard<std::mutex> lock(guard);
        if (!cleaned.insert(folder).second) return;
    }
    if (folder_fd >= 0)
        remove_in(folder_fd, ".");
    else
        remove_in(AT_FDCWD, folder);
}
