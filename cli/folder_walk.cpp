#include "folder_walk.h"

#include <sys/stat.h>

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
    void add(std::string shown, std::string full);

    const std::function<void(const std::string&)>& warn_;
    std::set<std::string> seen_paths_;
    struct listed_file {
        size_t position;  // in `files`
        bool is_link;
    };
    std::map<std::pair<dev_t, ino_t>, listed_file> seen_files_;
};

std::string joined(const std::string& folder, const std::string& name) {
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
    } else {
        add(argument, absolute_file_path(argument));
    }
}

void input_collector::walk(const std::string& shown, const std::string& full) {
    std::error_code error;
    fs::directory_iterator entries(full, error);
    if (error) {
        warn_("cannot read folder " + shown + ": " + error.message());
        return;
    }
    const fs::directory_iterator end;
    while (entries != end) {
        const std::string name = entries->path().filename().string();
        const std::string child_shown = joined(shown, name), child_full = joined(full, name);
        const fs::file_status own = entries->symlink_status(error);
        if (fs::is_directory(own)) {
            walk(child_shown, child_full);
        } else if (fs::is_regular_file(own) ||
                   (fs::is_symlink(own) && fs::is_regular_file(entries->status(error)))) {
            add(child_shown, child_full);
        }
        entries.increment(error);
        if (error) {
            warn_("cannot read all of folder " + shown + ": " + error.message());
            return;
        }
    }
}

void input_collector::add(std::string shown, std::string full) {
    if (!seen_paths_.insert(full).second) return;
    input_file file{std::move(shown), std::move(full), 0};
    struct stat info, own;
    if (::stat(file.full.c_str(), &info) == 0) {
        file.size = static_cast<uint64_t>(info.st_size);
        const bool is_link = ::lstat(file.full.c_str(), &own) == 0 && S_ISLNK(own.st_mode);
        const auto [kept, fresh] = seen_files_.try_emplace({info.st_dev, info.st_ino}, files.size(), is_link);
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
