#include "input/short_read.h"

#include <linux/magic.h>
#include <sys/vfs.h>

#include <algorithm>
#include <utility>
#include <vector>

namespace {

bool reads_whole(const struct statfs& info) {
    switch (static_cast<unsigned long>(info.f_type)) {
    case EXT4_SUPER_MAGIC:  // ext2 and ext3 too
    case XFS_SUPER_MAGIC:
    case BTRFS_SUPER_MAGIC:
    case F2FS_SUPER_MAGIC:
    case TMPFS_MAGIC:
    case OVERLAYFS_SUPER_MAGIC:
        return true;
    default:
        return false;
    }
}

}  // namespace

bool short_read_ends_file(int fd, dev_t device) {
    // A job meets a handful of devices: a short list, searched in order, is enough.
    thread_local std::vector<std::pair<dev_t, bool>> known;
    const auto found = std::find_if(known.begin(), known.end(), [&](const auto& one) { return one.first == device; });
    if (found != known.end()) return found->second;
    struct statfs info;
    if (::fstatfs(fd, &info) != 0) return false;  // not remembered: asked again next time
    known.emplace_back(device, reads_whole(info));
    return known.back().second;
}
