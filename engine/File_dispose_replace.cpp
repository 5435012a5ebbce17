// Replacing a file only with a complete, flushed new version of it.
#include <fcntl.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>

#include "File_dispose_parts.h"

namespace {

// A hidden name in `folder` that no other writer of this process uses at the same time.
std::string temporary_name(const std::string& folder) {
    static std::atomic<unsigned> counter{0};
    return join_path(folder, ".gravelkin-" + std::to_string(::getpid()) + "-" +
                                 std::to_string(counter.fetch_add(1)) + ".tmp");
}

// A file being written that has no visible name until it is committed. Where the file
// system cannot make nameless files, it carries a hidden temporary name instead.
class pending_file {
public:
    explicit pending_file(const std::string& folder) : folder_(folder) {
        fd_ = ::open(folder.c_str(), O_TMPFILE | O_WRONLY | O_CLOEXEC, 0666);
        if (fd_ >= 0) return;
        for (int attempt = 0; attempt < 100; ++attempt) {
            std::string name = temporary_name(folder);
            fd_ = ::open(name.c_str(), O_CREAT | O_EXCL | O_WRONLY | O_CLOEXEC, 0666);
            if (fd_ >= 0) {
                temp_name_ = std::move(name);
                return;
            }
            if (errno != EEXIST) return;
        }
    }
    ~pending_file() {
        if (fd_ >= 0) ::close(fd_);
        if (!temp_name_.empty()) ::unlink(temp_name_.c_str());
    }
    pending_file(const pending_file&) = delete;
    pending_file& operator=(const pending_file&) = delete;

    int fd() const { return fd_; }

    // Puts the file at `target`, replacing what is there in one step.
    bool commit(const std::string& target) {
        if (temp_name_.empty() && !give_name()) return false;
        if (::rename(temp_name_.c_str(), target.c_str()) != 0) return false;
        temp_name_.clear();
        return true;
    }

private:
    // Links a nameless file into its folder under a temporary name.
    bool give_name() {
        const std::string self = "/proc/self/fd/" + std::to_string(fd_);
        for (int attempt = 0; attempt < 100; ++attempt) {
            std::string name = temporary_name(folder_);
            if (::linkat(AT_FDCWD, self.c_str(), AT_FDCWD, name.c_str(), AT_SYMLINK_FOLLOW) ==
                0) {
                temp_name_ = std::move(name);
                return true;
            }
            if (errno != EEXIST) return false;
        }
        return false;
    }

    std::string folder_;
    std::string temp_name_;
    int fd_ = -1;
};

}  // namespace

std::string replace_file(const std::string& target, const struct stat* keep,
                         const std::function<bool(int fd)>& fill, struct stat* written) {
    std::string folder = split_path(target).folder;
    if (folder.empty()) folder = "/";
    pending_file file(folder);
    if (file.fd() < 0) return "cannot write";
    if (!fill(file.fd())) return "cannot write";
    if (keep) {
        // The owner first: changing it may clear set-id bits that the mode then restores.
        // Only a privileged process may give a file away, so a refusal is expected.
        [[maybe_unused]] const int owner_given =
            ::fchown(file.fd(), keep->st_uid, keep->st_gid);
        if (::fchmod(file.fd(), keep->st_mode & 07777) != 0) return "cannot write";
    }
    struct stat status {};
    if (::fsync(file.fd()) != 0 || ::fstat(file.fd(), &status) != 0) return "cannot write";
    if (!file.commit(target)) return "cannot write";
    if (written) *written = status;
    return "";
}
