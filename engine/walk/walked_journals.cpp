/*
 * Recognizes folders a walk must skip: the user's undo folder and the folder holding it, matched
 * by device and inode noted once at construction, and any folder whose "manifest" entry is a
 * regular file starting with the manifest header line. leave_alone checks identity first and reads
 * the manifest only when the listing names one.
 */
#include "walk/walked_journals.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <string>
#include <string_view>

#include "Undo_manifest.h"

namespace {

// An empty path, a failed stat or a non-folder gives an empty id.
file_id id_of(const std::string& path) {
    struct stat info {};
    if (path.empty() || ::stat(path.c_str(), &info) != 0 || !S_ISDIR(info.st_mode)) return {};
    return {info.st_dev, info.st_ino};
}

// Whether the entry "manifest" of the folder open at `fd` is a regular file that begins
// with a journal manifest's first line.
bool holds_manifest(int fd) {
    const int manifest = ::openat(fd, manifest_name, O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    if (manifest < 0) return false;
    const std::string_view header = manifest_header;
    char head[64];
    struct stat info {};
    ssize_t got = -1;
    if (::fstat(manifest, &info) == 0 && S_ISREG(info.st_mode)) {
        do {
            // Reads one byte past the header, so a first line that merely begins with the header
            // fails the newline check.
            got = ::pread(manifest, head, header.size() + 1, 0);
        } while (got < 0 && errno == EINTR);
    }
    ::close(manifest);
    return got == static_cast<ssize_t>(header.size() + 1) && std::string_view(head, header.size()) == header &&
           head[header.size()] == '\n';
}

}  // namespace

journal_folders::journal_folders() {
    const std::string undo = undo_root();
    undo_ = id_of(undo);
    // Cuts at the last '/', so "/a/state/undo" gives "/a/state".
    state_ = id_of(undo.substr(0, undo.rfind('/')));
}

bool journal_folders::leave_alone(int fd, const struct stat& info, bool lists_manifest) const {
    const file_id id{info.st_dev, info.st_ino};
    // An empty id, left by a missing folder, never counts as a match.
    if (id == state_ || id == undo_) return id != file_id{};
    return lists_manifest && holds_manifest(fd);
}
