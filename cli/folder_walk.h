// Turns the PATH arguments into the list of files a job takes, walking folders the same
// way the main window's Open Folder does.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

struct input_file {
    std::string shown;   // the path as the user will read it: the argument, or below it
    std::string full;    // the absolute path the engine works on
    uint64_t size = 0;   // bytes on disk when listed (0 when unknown)
};

// Lists the files of `paths` in order. A folder is walked depth first: its entries in the
// order the system returns them, hidden ones included, a sub-folder's files at the place
// where the sub-folder is met. Only regular files and links to regular files are taken;
// links to folders are not followed. A PATH that is not a folder is taken as it is, so
// that a missing file shows up as a failed file. A file met twice (the same path, or
// another link to the same file) is taken once, at its first place, under its own name
// rather than a link's. `warn` receives folders that could not be read.
std::vector<input_file> collect_inputs(const std::vector<std::string>& paths,
                                       const std::function<void(const std::string&)>& warn);
