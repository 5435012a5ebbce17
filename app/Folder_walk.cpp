/*
 * Lists the regular files under a folder recursively, in name order within each folder, appending
 * their full paths to out. ReadEntries reads and sorts one folder's entries. KindOf classes each
 * entry as file, folder or other from d_type, calling stat only when that is not enough. Walk
 * recurses into folders and checks the stop flag before each entry, returning false once it is set
 * and leaving the paths found so far in out.
 */
#include "Folder_walk.h"

#include <dirent.h>
#include <sys/stat.h>

#include <algorithm>

namespace {

enum class EntryKind { File, Folder, Other };

struct Entry {
    std::string name;
    unsigned char type;  // d_type; DT_UNKNOWN on file systems that do not fill it
};

// What an entry is, asking the file system only when the directory entry does not say.
EntryKind KindOf(const std::string& path, unsigned char type) {
    if (type == DT_REG) return EntryKind::File;
    if (type == DT_DIR) return EntryKind::Folder;
    struct stat info;
    if (type == DT_LNK) {
        // A link counts as its target only when that is a regular file.
        return stat(path.c_str(), &info) == 0 && S_ISREG(info.st_mode) ? EntryKind::File
                                                                        : EntryKind::Other;
    }
    // Any other known type, such as a device or pipe, counts as Other, as does an entry lstat
    // cannot read.
    if (type != DT_UNKNOWN || lstat(path.c_str(), &info) != 0) return EntryKind::Other;
    if (S_ISREG(info.st_mode)) return EntryKind::File;
    if (S_ISDIR(info.st_mode)) return EntryKind::Folder;
    // lstat does not follow links, so a link found this way goes through the link rule above.
    if (S_ISLNK(info.st_mode)) return KindOf(path, DT_LNK);
    return EntryKind::Other;
}

std::vector<Entry> ReadEntries(const std::string& folder) {
    std::vector<Entry> entries;
    DIR* dir = opendir(folder.c_str());
    // A folder that cannot be opened yields no entries and is skipped.
    if (!dir) return entries;
    while (const dirent* entry = readdir(dir)) {
        const std::string name = entry->d_name;
        if (name == "." || name == "..") continue;
        entries.push_back({name, entry->d_type});
    }
    closedir(dir);
    // Names compare bytewise, so uppercase names sort before lowercase ones.
    std::sort(entries.begin(), entries.end(),
              [](const Entry& a, const Entry& b) { return a.name < b.name; });
    return entries;
}

bool Walk(const std::string& folder, std::vector<std::string>& out, const std::atomic<bool>& stop) {
    // A slash is added only when the folder does not already end in one.
    const std::string prefix = folder.empty() || folder.back() == '/' ? folder : folder + '/';
    for (const Entry& entry : ReadEntries(folder)) {
        if (stop.load(std::memory_order_relaxed)) return false;
        std::string path = prefix + entry.name;
        switch (KindOf(path, entry.type)) {
        case EntryKind::Folder:
            if (!Walk(path, out, stop)) return false;
            break;
        case EntryKind::File:
            out.push_back(std::move(path));
            break;
        case EntryKind::Other:
            break;
        }
    }
    return true;
}

}  // namespace

bool WalkFolder(const std::string& folder, std::vector<std::string>& out,
                const std::atomic<bool>& stop) {
    return Walk(folder, out, stop);
}
