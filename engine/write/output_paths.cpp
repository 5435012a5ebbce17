// Where an output file goes: the folder and name rules for Default, Overwrite and
// Customize, and the creation of the output tree.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <filesystem>

#include "Dir_get.h"
#include "base/user_folders.h"
#include "write/dispose.h"
#include "base/paths.h"
#include "write/output_paths.h"

namespace {

// The file's name split at its last dot. A name without a dot, or ending in one, has no
// extension, so that the output always carries the input's name unchanged.
void split_name(dispose& writer, const std::string& name) {
    const size_t dot = name.rfind('.');
    if (dot == std::string::npos || dot + 1 == name.size()) {
        writer.base_name = name;
        writer.extension.clear();
    } else {
        writer.base_name = name.substr(0, dot);
        writer.extension = name.substr(dot + 1);
    }
}

// The parts of the path that names the input inside an output tree. "." and ".." are
// folded away first, so that no input path can lead the output out of its tree.
path_parts tree_parts(const std::string& path) {
    const std::filesystem::path normal =
        std::filesystem::path(absolute_path(path)).lexically_normal();
    return split_path(normal.string());
}

// The input's folder below an output root: the absolute folder without its leading "/".
std::string tree_folder(const std::string& folder) {
    const size_t first = folder.find_first_not_of('/');
    return first == std::string::npos ? std::string() : folder.substr(first);
}

}  // namespace

// The base is the documents folder, made when missing; without one it stays empty and the
// writer refuses, rather than writing into the input's tree or the current folder.
void default_paths(dispose& writer, const std::string& path) {
    const path_parts parts = tree_parts(path);
    writer.base_folder = MakeDocumentsFolder();
    writer.rel_folder = tree_folder(parts.folder);
    split_name(writer, parts.name);
}

void overwrite_paths(dispose& writer, const std::string& path) {
    const path_parts parts = split_path(absolute_path(path));
    writer.base_folder.clear();
    writer.rel_folder = parts.folder.empty() ? "/" : parts.folder;
    split_name(writer, parts.name);
}

void customize_paths(dispose& writer, const std::string& path) {
    const path_parts parts = tree_parts(path);
    writer.base_folder = writer.customize_folder;
    const std::string& base = writer.mirror_base;
    if (!base.empty() && (parts.folder == base || parts.folder.starts_with(base + "/")))
        writer.rel_folder = tree_folder(parts.folder.substr(base == "/" ? 0 : base.size()));
    else
        writer.rel_folder = tree_folder(parts.folder);
    split_name(writer, parts.name);
}

// From the output root down, each level made with mkdirat and opened with openat relative
// to the level above, never through a link: a link planted anywhere in the output tree
// (by whoever else may write there) cannot lead the output elsewhere. The root itself is
// opened by its path: the user named it.
int make_folders(dispose& writer) {
    int folder = ::open(writer.out_folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    const std::string& rel = writer.rel_folder;
    for (size_t begin = 0; folder >= 0 && begin < rel.size();) {
        const size_t end = std::min(rel.find('/', begin), rel.size());
        const std::string name = rel.substr(begin, end - begin);
        begin = end + 1;
        if (name.empty()) continue;
        ::mkdirat(folder, name.c_str(), 0777);
        const int below = ::openat(folder, name.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
        int failure = errno;
        // The system says ENOTDIR for a link here; the caller tells a link from a file.
        struct stat there {};
        if (below < 0 && ::fstatat(folder, name.c_str(), &there, AT_SYMLINK_NOFOLLOW) == 0 && S_ISLNK(there.st_mode))
            failure = ELOOP;
        ::close(folder);
        folder = below;
        errno = failure;
    }
    if (!rel.empty()) writer.out_folder = join_path(writer.out_folder, rel);
    return folder;
}
