// Reaching the undo folder and its journals by descriptor, so that no link planted in them
// and no folder another user may write is ever taken for ours. The folder holding the undo
// folder (the state folder, "gravelkin") and the undo folder itself are opened without
// following links from the folder above them, which the user named; both, and every
// journal in the undo folder, must be folders of the effective user that neither group nor
// others may write. Every file read from a journal is opened without following a link and
// without waiting (a FIFO opens at once) and must be a regular file of the effective user.
#pragma once

#include <functional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

// A descriptor closed when it goes out of scope.
class owned_fd {
public:
    explicit owned_fd(int fd = -1) : fd_(fd) {}
    ~owned_fd();
    owned_fd(owned_fd&& other) noexcept : fd_(std::exchange(other.fd_, -1)) {}
    owned_fd& operator=(owned_fd&& other) noexcept;
    owned_fd(const owned_fd&) = delete;
    owned_fd& operator=(const owned_fd&) = delete;

    int get() const { return fd_; }
    bool valid() const { return fd_ >= 0; }
    int release() { return std::exchange(fd_, -1); }

private:
    int fd_;
};

// Opens the undo folder `root` ("<state>/gravelkin/undo"). With `make`, missing levels
// are made (0700) and made durable. An invalid descriptor when it cannot be had; `problem`
// then says why, and is "" when it merely does not exist (and was not to be made).
owned_fd open_undo_folder(const std::string& root, bool make, std::string& problem);

// Opens the entry `name` of the undo folder open at `root_fd` as a journal folder. An
// invalid descriptor when it is not one of the user's own; `problem` then says why, and is
// "" when there is no such entry.
owned_fd open_journal_folder(int root_fd, std::string_view name, std::string& problem);

// Opens the file `name` of the journal open at `journal_fd` with `flags` (O_RDONLY, or
// O_WRONLY | O_APPEND): never through a link, never waiting, and only a regular file of the
// effective user. Invalid otherwise (errno ENOENT where there is no such entry).
owned_fd open_journal_file(int journal_fd, const char* name, int flags);

// The names of the entries of the folder open at `fd` that `wanted` takes ("." and ".."
// too, if it takes them).
std::vector<std::string> entry_names(int fd, const std::function<bool(std::string_view)>& wanted);

// Makes the names in the folder open at `fd` durable.
bool flush_folder_fd(int fd);
