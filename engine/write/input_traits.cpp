// What a new output file takes from its input, as a careful copy would: the permission
// bits, the owner where the process may give it, and the extended attributes.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "replace/attributes.h"
#include "write/input_traits.h"

int open_output_source(const std::string& path, const f_buffer& loaded, struct stat& status) {
    const int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY);
    if (fd < 0) return -1;
    const bool known = loaded.disk_inode >= 0 && loaded.disk_device >= 0;
    if (::fstat(fd, &status) != 0 || !S_ISREG(status.st_mode) ||
        (known && (static_cast<int64_t>(status.st_ino) != loaded.disk_inode ||
                   static_cast<int64_t>(status.st_dev) != loaded.disk_device))) {
        ::close(fd);
        return -1;
    }
    return fd;
}

namespace {

// The group's rights are the input group's: in a file of another group they are cut to
// what everybody has, so its bytes are never open to more people than the input's were.
mode_t for_another_group(mode_t mode) { return (mode & ~mode_t{070}) | (mode & ((mode & 07) << 3)); }

}  // namespace

mode_t output_creation_mode(const struct stat& input) {
    const mode_t mode = input.st_mode & 0777;
    return input.st_gid == ::getegid() ? mode : for_another_group(mode);
}

void keep_input_traits(int new_fd, int input_fd, const struct stat& input) {
    // Only the administrator may give a file away; anyone may try, for a group of theirs.
    (void)!::fchown(new_fd, input.st_uid, input.st_gid);
    struct stat made {};
    if (::fstat(new_fd, &made) != 0) return;
    mode_t mode = input.st_mode & 07777;
    // Set-id bits belong to the input's owner and group alone.
    if (made.st_uid != input.st_uid || made.st_gid != input.st_gid) mode &= 0777;
    if (made.st_gid != input.st_gid) mode = for_another_group(mode);
    ::fchmod(new_fd, mode);
    // After the mode, which would otherwise change a copied ACL's mask. What the output's
    // file system cannot hold is left behind: the output is a copy, not the user's file.
    copy_attributes(input_fd, new_fd);
}
