#include "folder_walk.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <map>
#include <set>
#include <system_error>
#include <utility>

namespace fs = std::filesystem;

namespace {

class input_collector {
public:
    explicit input_collector(const std::function<void(const std::string&)>& warn) : warn_(warn) {}

    void take_argument(const std::string& argument);
    std::vector<input_file> files;

private:
    void walk(const std::string& shown, const std::string& full);
    void add(std::string shown, std::string full, const struct stat* info, bool is_link);

    const std::function<void(const std::string&)>& warn_;
    std::set<std::string> seen_paths_;
    struct listed_file {
        size_t position;  // in `files`
        bool is_link;
    };
    std::map<std::pair<dev_t, ino_t>, listed_file> seen_files_;
};

std::string joined(const std::string& folder, const char* name) {
    if (!folder.empty() && folder.back() == '/') return folder + name;
    return folder + "/" + name;
}

// The absolute path of a named file with its folder part resolved, so that ".." and
// links in the folder part cannot lead a mirror tree outside its base; the file's own
// name is kept (a link stays the link).
std::string absolute_file_path(const std::string& argument) {
    std::error_code error;
    fs::path path = fs::absolute(argument, error);
    if (error) return argument;
    path = path.lexically_normal();
    if (!path.has_filename()) return path.string();
    const fs::path folder = fs::weakly_canonical(path.parent_path(), error);
    if (error) return path.string();
    return (folder / path.filename()).string();
}

void input_collector::take_argument(const std::string& argument) {
    std::error_code error;
    if (fs::is_directory(argument, error)) {
        const fs::path folder = fs::weakly_canonical(fs::absolute(argument, error), error);
        walk(argument, error ? argument : folder.string());
        return;
    }
    const std::string full = absolute_file_path(argument);
    struct stat info, own;
    const bool known = ::stat(full.c_str(), &info) == 0;
    const bool is_link = ::lstat(full.c_str(), &own) == 0 && S_ISLNK(own.st_mode);
    add(argument, full, known ? &info : nullptr, is_link);
}

// One pass over the folder's entries with the types the folder listing gives, and one
// stat per file for its size and identity.
void input_collector::walk(const std::string& shown, const std::string& full) {
    DIR* folder = ::opendir(full.c_str());
    if (!folder) {
        warn_("cannot read folder " + shown + ": " + std::strerror(errno));
        return;
    }
    const int folder_fd = ::dirfd(folder);
    while (true) {
        errno = 0;
        const dirent* entry = ::readdir(folder);
        if (!entry) {
            if (errno) warn_("cannot read all of folder " + shown + ": " + std::strerror(errno));
            break;
        }
        const char* name = entry->d_name;
        if (std::strcmp(name, ".") == 0 || std::strcmp(name, "..") == 0) continue;

        struct stat info;
        unsigned char type = entry->d_type;
        if (type == DT_UNKNOWN || type == DT_REG) {
            if (::fstatat(folder_fd, name, &info, AT_SYMLINK_NOFOLLOW) != 0) continue;
            type = S_ISDIR(info.st_mode) ? DT_DIR : S_ISLNK(info.st_mode) ? DT_LNK : S_ISREG(info.st_mode) ? DT_REG : 0;
        }
        if (type == DT_DIR) {
            walk(joined(shown, name), joined(full, name));
        } else if (type == DT_REG) {
            add(joined(shown, name), joined(full, name), &info, false);
        } else if (type == DT_LNK && ::fstatat(folder_fd, name, &info, 0) == 0 && S_ISREG(info.st_mode)) {
            add(joined(shown, name), joined(full, name), &info, true);
        }
    }
    ::closedir(folder);
}

void input_collector::add(std::string shown, std::string full, const struct stat* info, bool is_link) {
    if (!seen_paths_.insert(full).second) return;
    input_file file{std::move(shown), std::move(full), 0};
    if (info) {
        file.size = static_cast<uint64_t>(info->st_size);
        const auto [kept, fresh] = seen_files_.try_emplace({info->st_dev, info->st_ino}, files.size(), is_link);
        if (!fresh) {
            // Met again: keep the file's first place in the list, under its own name
            // rather than a link's.
            if (kept->second.is_link && !is_link) {
                files[kept->second.position] = std::move(file);
                kept->second.is_link = false;
            }
            return;
        }
    }
    files.push_back(std::move(file));
}

}  // namespace

std::vector<input_file> collect_inputs(const std::vector<std::string>& paths,
                                       const std::function<void(const std::string&)>& warn) {
    input_collector collector(warn);
    for (const auto& argument : paths) collector.take_argument(argument);
    return std::move(collector.files);
}
