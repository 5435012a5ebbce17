// The folder walk that gathers a job's files, for the window's Open Folder and for
// gravelkin alike.
#pragma once

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "scanlib_export.h"

// One include or exclude glob of a walk: "*.c" takes, "!build/**" leaves out. Besides
// "*", "?" and "**" it may hold sets ("[a-z]", "[!x]"), brace alternatives ("*.{c,h}") and
// backslash escapes.
struct walk_glob {
    std::string text;
    bool ignore_case = false;  // ASCII letters match either case
    // Plain text converts, so that lists of globs can be written as strings.
    walk_glob(std::string glob, bool any_case = false) : text(std::move(glob)), ignore_case(any_case) {}
    walk_glob(const char* glob) : text(glob) {}
};

// What is wrong with a glob ("'[' is not closed"), or "" when it is valid. A walk given an
// invalid glob lets it match nothing.
SCANLIB_API std::string walk_glob_error(const walk_glob& glob);

// Which files a walk leaves out. Files named directly (not found by walking) are always
// taken.
struct walk_options {
    std::vector<walk_glob> globs;  // the last match wins
    bool skip_ignored = true;        // version-control folders and what ignore files list
    bool skip_binary = true;         // files whose first 64 KiB hold a binary byte
    bool skip_hidden = false;        // entries whose names begin with "."
    bool follow_links_out = false;   // take links to files outside the walked folder
    bool measure_sizes = false;      // fill walked_file::size for every file
    // How many levels below a walked folder are taken: 1 for the folder's own files only;
    // deeper folders are not even entered. -1 for every level.
    int max_depth = -1;
    // Nothing below these folders is listed where they lie inside a walked folder (the
    // output trees of the job).
    std::vector<std::string> excluded_folders;
};

// A folder the walk holds open (engine-internal). Closed once the walk and every file
// that holds it have let go of it.
struct walk_folder_fd;

struct walked_file {
    std::string shown;  // the argument, joined with the path below it
    std::string full;   // absolute, with the links of its folders resolved
    uint64_t size = 0;  // bytes, when measured
    bool walked = false;  // found by walking a folder, not named
    // For a file handed over while the walk goes on (walk_hooks::take), the folder it was
    // found in, open, when the walk can spare the descriptor: the file's last name opened
    // relative to it is the file the walk listed, even if the folder has been renamed or
    // replaced since, and costs no walk down its whole path. Null otherwise.
    std::shared_ptr<const walk_folder_fd> folder = nullptr;
    // The device and inode the walk knew the file by (both 0 when not known): the ones the
    // folder listing gave, or the file's own stat where the walk needed one.
    uint64_t device = 0;
    uint64_t inode = 0;
    // A walked link the walk followed on purpose (its target checked to lie where the walk
    // may take files from): the search opens its last name through the link; any other
    // walked file is opened without following one.
    bool through_link = false;
};

struct unreadable_folder {
    std::string shown;
    std::string reason;  // the system's error text
};

struct walk_result {
    std::vector<walked_file> files;
    std::vector<unreadable_folder> unreadable;
    bool stopped = false;  // the stop flag ended the walk; `files` holds what was found
};

struct walk_hooks {
    const std::atomic<bool>* stop = nullptr;           // checked once per entry
    std::function<void(size_t files_found)> progress;  // called now and then
    // When given, every file is handed over here, in list order, as soon as its place in
    // the list and its names are settled (walk_result::files then stays empty), so that
    // work on the first files can start while the walk goes on. A link to a file the walk
    // may still meet under its own name is held back, with the files after it, until the
    // walk ends.
    std::function<void(walked_file&& file)> take;
};

// Lists the files of `paths` in order. A folder is walked depth first: its entries in byte
// order of their names, a sub-folder's files at the place where the sub-folder stands.
// Only regular files and links to regular files are taken; links to folders are never
// followed; FIFOs, sockets and devices are never opened. A file reached twice (the same
// device and inode) is taken once, at its first place, under its own name rather than a
// link's. A path that is not a folder is taken as it is, so that a missing file shows up as
// a failed file. The writer's temporary files are never taken.
SCANLIB_API walk_result walk_paths(const std::vector<std::string>& paths, const walk_options& options,
                       const walk_hooks& hooks = {});
