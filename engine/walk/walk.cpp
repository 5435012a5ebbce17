// The walk reads each folder through a descriptor (openat, getdents64) and looks at its
// entries relative to it (fstatat, openat), taking an entry's kind from the folder listing
// where the file system gives it, so that most files cost no stat of their own.
#include "Walk.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstring>
#include <deque>
#include <filesystem>
#include <memory>
#include <set>
#include <utility>

#include "input/binary_bytes.h"
#include "base/identity_hash.h"
#include "walk/ignore_discovery.h"
#include "walk/ignore_rules.h"
#include "Undo_manifest.h"
#include "walk/filters.h"
#include "walk/walk_folder.h"
#include "walk/walked_journals.h"

namespace fs = std::filesystem;

namespace {

constexpr size_t ignore_file_limit = 1 << 20;  // larger ignore files are not read
constexpr size_t progress_stride = 256;
constexpr size_t listing_block = 32 * 1024;  // bytes of folder entries read at a time

struct folder_entry {
    std::string name;
    unsigned char type;  // d_type; DT_UNKNOWN where the file system does not say
    ino_t inode;         // d_ino
};

// Closes a descriptor when it goes out of scope.
struct fd_closer {
    int fd;
    ~fd_closer() {
        if (fd >= 0) ::close(fd);
    }
};

using shared_folder = std::shared_ptr<const walk_folder_fd>;

// Takes over an open folder's descriptor: closed when the last holder lets go.
shared_folder hold_folder(int fd) {
    try {
        return std::make_shared<const walk_folder_fd>(fd);
    } catch (...) {
        ::close(fd);
        throw;
    }
}

// Made in one allocation: the walk joins three names per file.
std::string joined(const std::string& folder, const std::string& name) {
    if (folder.empty()) return name;
    std::string path;
    path.reserve(folder.size() + 1 + name.size());
    path += folder;
    if (folder.back() != '/') path += '/';
    path += name;
    return path;
}

// `root` joined with `relative` joined with `name`, in one allocation; `relative_at` is
// where the part below `root` begins.
std::string joined_below(const std::string& root, const std::string& relative, const std::string& name,
                         size_t& relative_at) {
    std::string path;
    path.reserve(root.size() + relative.size() + name.size() + 2);
    path += root;
    if (!path.empty() && path.back() != '/') path += '/';
    relative_at = path.size();
    if (!relative.empty()) {
        path += relative;
        if (relative.back() != '/') path += '/';
    }
    path += name;
    return path;
}

// `path` with every link resolved, or "" when it does not lead anywhere.
std::string resolved(const std::string& path) {
    std::error_code error;
    const fs::path real = fs::canonical(path, error);
    return error ? std::string() : real.string();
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

// Whether the file at `a` comes before the one at `b` in a walk of their folder: paths
// below it, compared name by name in byte order.
bool walks_before(std::string_view a, std::string_view b) {
    while (!a.empty() && !b.empty()) {
        const size_t a_end = std::min(a.find('/'), a.size()), b_end = std::min(b.find('/'), b.size());
        const std::string_view a_name = a.substr(0, a_end), b_name = b.substr(0, b_end);
        if (a_name != b_name) return a_name < b_name;
        a.remove_prefix(std::min(a_end + 1, a.size()));
        b.remove_prefix(std::min(b_end + 1, b.size()));
    }
    return a.empty() && !b.empty();
}

// The text of a small regular file, or "" when it is missing, special or too large.
std::string read_small_file(int folder_fd, const char* name) {
    const int fd = ::openat(folder_fd, name, O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY);
    if (fd < 0) return std::string();
    fd_closer closer{fd};
    struct stat info;
    if (::fstat(fd, &info) != 0 || !S_ISREG(info.st_mode) || info.st_size <= 0 ||
        static_cast<uint64_t>(info.st_size) > ignore_file_limit)
        return std::string();
    std::string text(static_cast<size_t>(info.st_size), '\0');
    size_t got = 0;
    while (got < text.size()) {
        const ssize_t n = ::read(fd, text.data() + got, text.size() - got);
        if (n <= 0) break;
        got += static_cast<size_t>(n);
    }
    text.resize(got);
    return text;
}

class walker {
public:
    walker(const walk_options& options, const walk_hooks& hooks)
        : options_(options), hooks_(hooks), globs_(options.globs), buffer_(new unsigned char[binary_skip_bytes]),
          listing_(new char[listing_block]), shared_limit_(hooks.take ? walk_folder_fd::shared_limit() : 0) {
        for (const std::string& folder : options.excluded_folders) {
            struct stat info;
            if (!folder.empty() && ::stat(folder.c_str(), &info) == 0 && S_ISDIR(info.st_mode))
                excluded_.insert({info.st_dev, info.st_ino});
        }
    }

    void take_argument(const std::string& argument, bool last);
    void expect_several_arguments() { several_arguments_ = true; }
    // Hands over (or, without a taker, lists) every file still held back.
    void finish();
    walk_result result;

private:
    // One folder's ignore rules and where they stand (its path from the walked folder,
    // with a trailing "/", or "" for the walked folder itself). Rules from above the
    // walked folder have `above`: the walked folder's path from theirs.
    struct ignore_level {
        std::string base;
        ignore_rules rules;
        std::string above;
    };

    // What the last listed file of an identity was: where it stands and whether it came
    // through a link (packed into 8 bytes: the walk keeps one per file).
    struct listed_file {
        uint64_t position : 63;
        uint64_t is_link : 1;
    };

    // A listed file not yet handed over, and whether its names are final.
    struct held_file {
        walked_file file;
        bool settled;
    };

    void walk_root(const std::string& shown);
    bool walk_folder(const shared_folder& folder, const std::string& relative, const std::string& shown);
    bool take_entry(int folder_fd, dev_t folder_dev, const shared_folder& handed, const folder_entry& entry,
                    const std::string& relative, const std::string& shown);
    std::vector<folder_entry> read_entries(int fd, const std::string& shown);
    size_t push_ignore_files(int fd, const std::vector<folder_entry>& entries, const std::string& relative);
    bool ignored(std::string_view relative, const std::string& name, bool is_folder) const;
    bool leads_out(const std::string& full) const;
    bool opened_inside(int fd) const;
    bool link_settled(const std::string& full, std::string_view relative) const;
    void hand_over_settled();
    bool passes_content_check(int folder_fd, const folder_entry& entry, bool is_link, uint64_t& size, file_id& id);
    void add(walked_file file, const file_id* id, bool is_link, bool settled);
    bool stop_seen();

    const walk_options& options_;
    const walk_hooks& hooks_;
    glob_filter globs_;
    std::set<file_id> excluded_;
    const journal_folders journals_;
    std::vector<ignore_level> ignores_;
    std::string root_full_;  // the walked folder, resolved
    // The paths listed, kept only when several arguments are walked: within one argument
    // every path is met once.
    std::set<std::string> seen_paths_;
    bool several_arguments_ = false;
    identity_map<listed_file> seen_files_;
    std::unique_ptr<unsigned char[]> buffer_;
    // Raw folder entries as getdents64 gives them (new[] aligns the block for them).
    std::unique_ptr<char[]> listing_;
    // Open folders beyond which the files found are handed over without their folder.
    const size_t shared_limit_;
    size_t since_progress_ = 0;
    // Files listed and not yet handed over, from list position `handed_over_` on.
    std::deque<held_file> held_;
    size_t handed_over_ = 0;
    bool last_argument_ = false;
};

void walker::take_argument(const std::string& argument, bool last) {
    last_argument_ = last;
    std::error_code error;
    if (fs::is_directory(argument, error)) {
        walk_root(argument);
        return;
    }
    walked_file file{argument, absolute_file_path(argument), 0};
    struct stat info, own;
    const bool known = ::stat(file.full.c_str(), &info) == 0;
    const bool is_link = ::lstat(file.full.c_str(), &own) == 0 && S_ISLNK(own.st_mode);
    if (known) file.size = static_cast<uint64_t>(info.st_size);
    const file_id id{info.st_dev, info.st_ino};
    // A link named here may still be met under its file's own name in a later argument.
    add(std::move(file), known ? &id : nullptr, is_link, !is_link || last);
}

void walker::walk_root(const std::string& shown) {
    root_full_ = resolved(shown);
    const int fd = ::open(shown.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0 || root_full_.empty()) {
        result.unreadable.push_back({shown, std::strerror(errno)});
        if (fd >= 0) ::close(fd);
        return;
    }
    // A folder inside a repository also takes the rules git applies from above it.
    ignores_.clear();
    if (options_.skip_ignored)
        for (inherited_ignore& level : inherited_ignores(root_full_))
            ignores_.push_back({std::string(), std::move(level.rules), std::move(level.above)});
    if (!walk_folder(hold_folder(fd), std::string(), shown)) result.stopped = true;
    ignores_.clear();
}

// Walks the open folder, found at `relative` below the walked folder. Returns false when a
// stop request ended the walk.
bool walker::walk_folder(const shared_folder& folder, const std::string& relative, const std::string& shown) {
    const int fd = folder->fd;
    struct stat folder_info;
    if (::fstat(fd, &folder_info) != 0) return true;
    // An output folder is left out where it lies inside the walked folder; the walked
    // folder itself is walked even when it is one (the user asked for it by name).
    if (!relative.empty() && excluded_.contains({folder_info.st_dev, folder_info.st_ino})) return true;

    const std::vector<folder_entry> entries = read_entries(fd, shown);
    // The undo journals are never walked, not even when named.
    const bool lists_manifest = std::any_of(entries.begin(), entries.end(), [](const folder_entry& entry) {
        return entry.name == manifest_name;
    });
    if (journals_.leave_alone(fd, folder_info, lists_manifest)) return true;
    const size_t pushed = options_.skip_ignored ? push_ignore_files(fd, entries, relative) : 0;
    // Files handed over take the folder with them while few enough folders are held open.
    const shared_folder handed = walk_folder_fd::open_count() <= shared_limit_ ? folder : nullptr;
    bool going = true;
    for (const folder_entry& entry : entries) {
        if (stop_seen() || !take_entry(fd, folder_info.st_dev, handed, entry, relative, shown)) {
            going = false;
            break;
        }
    }
    ignores_.resize(ignores_.size() - pushed);
    return going;
}

// Looks at one entry of a folder: walks it, takes it, or leaves it. Returns false when a
// stop request ended the walk below it.
bool walker::take_entry(int folder_fd, dev_t folder_dev, const shared_folder& handed, const folder_entry& entry,
                        const std::string& relative, const std::string& shown) {
    const std::string& name = entry.name;
    if (is_writer_temp_name(name)) return true;
    if (options_.skip_hidden && name.front() == '.') return true;
    if (options_.skip_ignored && is_version_control_name(name)) return true;
    // Levels of the entry below the walked folder: 1 for the folder's own entries.
    const auto depth = relative.empty() ? 1 : std::count(relative.begin(), relative.end(), '/') + 2;

    unsigned char type = entry.type;
    if (type == DT_UNKNOWN) {
        struct stat info;
        if (::fstatat(folder_fd, name.c_str(), &info, AT_SYMLINK_NOFOLLOW) != 0) return true;
        type = S_ISDIR(info.st_mode) ? DT_DIR : S_ISREG(info.st_mode) ? DT_REG : S_ISLNK(info.st_mode) ? DT_LNK : 0;
    }
    if (options_.max_depth >= 0 && depth > options_.max_depth - (type == DT_DIR ? 1 : 0)) return true;
    if (type == DT_DIR) {
        const std::string entry_relative = joined(relative, name);
        const std::string entry_shown = joined(shown, name);
        if (ignored(entry_relative, name, true) || globs_.leaves_out_folder(entry_relative, name)) return true;
        const int fd = ::openat(folder_fd, name.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
        if (fd < 0) {
            // A folder replaced by something else since it was listed is simply gone.
            if (errno != ENOENT && errno != ENOTDIR && errno != ELOOP)
                result.unreadable.push_back({entry_shown, std::strerror(errno)});
            return true;
        }
        return walk_folder(hold_folder(fd), entry_relative, entry_shown);
    }
    if (type != DT_REG && type != DT_LNK) return true;  // FIFOs, sockets, devices
    // A file's path from the walked folder is the tail of its full path.
    size_t relative_at = 0;
    std::string full = joined_below(root_full_, relative, name, relative_at);
    const std::string_view entry_relative = std::string_view(full).substr(relative_at);
    if (ignored(entry_relative, name, false) || !globs_.takes_file(entry_relative, name)) return true;

    const bool is_link = type == DT_LNK;
    if (is_link && !options_.follow_links_out && leads_out(full)) return true;
    uint64_t size = 0;
    file_id id{folder_dev, 0};
    if (!passes_content_check(folder_fd, entry, is_link, size, id)) return true;
    const bool settled = !is_link || link_settled(full, entry_relative);
    walked_file file{joined(shown, name), std::move(full), size, true, handed};
    file.through_link = is_link;
    add(std::move(file), &id, is_link, settled);
    return true;
}

// Reads the names and kinds of a folder's entries, sorted by name. A folder that cannot be
// read to its end is reported; what it gave is still walked.
std::vector<folder_entry> walker::read_entries(int fd, const std::string& shown) {
    std::vector<folder_entry> entries;
    // The folder was opened for this walk alone, so its listing starts at the beginning.
    for (;;) {
        const ssize_t got = ::getdents64(fd, listing_.get(), listing_block);
        if (got < 0 && errno == EINTR) continue;
        if (got < 0) result.unreadable.push_back({shown, std::strerror(errno)});
        if (got <= 0) break;
        for (ssize_t at = 0; at < got;) {
            // The kernel aligns each record for its 64-bit fields.
            const auto* entry = reinterpret_cast<const dirent64*>(listing_.get() + at);
            at += entry->d_reclen;
            const char* name = entry->d_name;
            if (std::strcmp(name, ".") == 0 || std::strcmp(name, "..") == 0) continue;
            entries.push_back({name, entry->d_type, entry->d_ino});
        }
    }
    std::sort(entries.begin(), entries.end(),
              [](const folder_entry& a, const folder_entry& b) { return a.name < b.name; });
    return entries;
}

// Reads the folder's ignore files onto the stack; returns how many levels were pushed.
// A repository's own exclude file ranks below the ignore files of the same folder, and
// .ignore above .gitignore.
size_t walker::push_ignore_files(int fd, const std::vector<folder_entry>& entries, const std::string& relative) {
    const auto has = [&](const char* name) {
        return std::any_of(entries.begin(), entries.end(), [&](const folder_entry& e) { return e.name == name; });
    };
    const std::string base = relative.empty() ? relative : relative + "/";
    size_t pushed = 0;
    const auto push = [&](ignore_rules rules) {
        if (rules.empty()) return;
        ignores_.push_back({base, std::move(rules)});
        ++pushed;
    };
    if (has(".git")) {
        ignore_rules exclude;
        exclude.add_text(read_small_file(fd, ".git/info/exclude"));
        push(std::move(exclude));
    }
    ignore_rules own;
    for (const char* name : {".gitignore", ".ignore"})
        if (has(name)) own.add_text(read_small_file(fd, name));
    push(std::move(own));
    return pushed;
}

// What the innermost ignore file with a rule for the entry says.
bool walker::ignored(std::string_view relative, const std::string& name, bool is_folder) const {
    for (auto level = ignores_.rbegin(); level != ignores_.rend(); ++level) {
        const std::string_view below = relative.substr(level->base.size());
        const ignore_rules::verdict said =
            level->above.empty() ? level->rules.judge(below, name, is_folder)
                                 : level->rules.judge(level->above + std::string(below), name, is_folder);
        if (said != ignore_rules::verdict::none) return said == ignore_rules::verdict::ignored;
    }
    return false;
}

// Whether a link's target lies outside the walked folder.
bool walker::leads_out(const std::string& full) const {
    const std::string target = resolved(full);
    if (target.empty()) return true;
    const std::string inside = root_full_ == "/" ? root_full_ : root_full_ + "/";
    return !target.starts_with(inside);
}

// Whether the file open at `fd` lies inside the walked folder, by the path the system
// knows it under.
bool walker::opened_inside(int fd) const {
    char target[PATH_MAX];
    const std::string self = "/proc/self/fd/" + std::to_string(fd);
    const ssize_t length = ::readlink(self.c_str(), target, sizeof target);
    if (length <= 0 || static_cast<size_t>(length) == sizeof target) return false;
    const std::string inside = root_full_ == "/" ? root_full_ : root_full_ + "/";
    return std::string_view(target, static_cast<size_t>(length)).starts_with(inside);
}

// Whether a link found at `relative` keeps its place under its own name: the walk cannot
// meet its file under the file's own name any more, because it has passed that place (or
// the file lies outside the walked folder) and no argument follows.
bool walker::link_settled(const std::string& full, std::string_view relative) const {
    if (!last_argument_) return false;
    const std::string target = resolved(full);
    const std::string inside = root_full_ == "/" ? root_full_ : root_full_ + "/";
    return !target.starts_with(inside) || walks_before(std::string_view(target).substr(inside.size()), relative);
}

// Fills the entry's identity (and its size when measured) and says whether it is a
// regular file the walk may take: when binary files are skipped, one whose first bytes
// are text. A link is looked at through to its target.
bool walker::passes_content_check(int folder_fd, const folder_entry& entry, bool is_link, uint64_t& size,
                                  file_id& id) {
    if (!is_link && !options_.skip_binary && !options_.measure_sizes && entry.type == DT_REG) {
        id.second = entry.inode;  // the folder listing said all that is needed
        return true;
    }
    const char* name = entry.name.c_str();
    const int follow = is_link ? 0 : AT_SYMLINK_NOFOLLOW;
    struct stat info;
    // O_NONBLOCK: an entry swapped for a FIFO since it was listed never blocks the walk.
    const int fd = options_.skip_binary
                       ? ::openat(folder_fd, name, O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY | (is_link ? 0 : O_NOFOLLOW))
                       : -1;
    fd_closer closer{fd};
    // A link's target is measured and placed through one descriptor of it, so that the
    // file whose identity is recorded is the one found inside the walked folder, even
    // when the link is changed meanwhile.
    fd_closer target{fd < 0 && is_link ? ::openat(folder_fd, name, O_PATH | O_CLOEXEC) : -1};
    const int held = fd >= 0 ? fd : target.fd;
    // Without a descriptor (none wanted, or the file is unreadable) the file is measured
    // by name; an unreadable file is still taken and the job reports it as failed.
    const bool measured = held >= 0 ? ::fstat(held, &info) == 0 : ::fstatat(folder_fd, name, &info, follow) == 0;
    if (!measured || !S_ISREG(info.st_mode)) return false;
    if (is_link && !options_.follow_links_out && (held < 0 || !opened_inside(held))) return false;
    size = static_cast<uint64_t>(info.st_size);
    id = {info.st_dev, info.st_ino};
    if (fd < 0) return true;
    if (seen_files_.find(id)) return true;  // read when it was first met
    const size_t want = static_cast<size_t>(std::min<uint64_t>(size, binary_skip_bytes));
    size_t got = 0;
    while (got < want) {
        const ssize_t n = ::read(fd, buffer_.get() + got, want - got);
        if (n <= 0) break;
        got += static_cast<size_t>(n);
    }
    return !holds_binary_byte(buffer_.get(), got);
}

void walker::add(walked_file file, const file_id* id, bool is_link, bool settled) {
    if (several_arguments_ && !seen_paths_.insert(file.full).second) return;
    const size_t listed = handed_over_ + held_.size();
    if (id) {
        file.device = id->first;
        file.inode = id->second;
        const auto [kept, fresh] = seen_files_.try_emplace(*id, listed_file{listed, is_link});
        if (!fresh) {
            // Met again: keep the file's first place in the list, under its own name
            // rather than a link's (unless that place has been handed over already).
            if (kept->is_link && !is_link && kept->position >= handed_over_) {
                held_[kept->position - handed_over_] = {std::move(file), true};
                kept->is_link = false;
                hand_over_settled();
            }
            return;
        }
    }
    held_.push_back({std::move(file), settled});
    hand_over_settled();
    if (hooks_.progress && ++since_progress_ == progress_stride) {
        since_progress_ = 0;
        hooks_.progress(listed + 1);
    }
}

void walker::hand_over_settled() {
    if (!hooks_.take) return;
    while (!held_.empty() && held_.front().settled) {
        hooks_.take(std::move(held_.front().file));
        held_.pop_front();
        ++handed_over_;
    }
}

void walker::finish() {
    for (held_file& held : held_) {
        if (hooks_.take)
            hooks_.take(std::move(held.file));
        else
            result.files.push_back(std::move(held.file));
    }
    handed_over_ += held_.size();
    held_.clear();
}

bool walker::stop_seen() { return hooks_.stop && hooks_.stop->load(std::memory_order_relaxed); }

}  // namespace

walk_result walk_paths(const std::vector<std::string>& paths, const walk_options& options,
                       const walk_hooks& hooks) {
    walker walk(options, hooks);
    if (paths.size() > 1) walk.expect_several_arguments();
    for (size_t k = 0; k < paths.size() && !walk.result.stopped; ++k) walk.take_argument(paths[k], k + 1 == paths.size());
    walk.finish();
    return std::move(walk.result);
}
