// Internal to the engine: the open folders a walk shares with the files it hands over.
#pragma once

#include <cstddef>
#include <memory>

#include "Walk.h"

// One open folder descriptor, closed when the last holder lets go of it.
struct walk_folder_fd {
    explicit walk_folder_fd(int descriptor);
    ~walk_folder_fd();
    walk_folder_fd(const walk_folder_fd&) = delete;
    walk_folder_fd& operator=(const walk_folder_fd&) = delete;

    const int fd;

    // How many are open in the process right now.
    static size_t open_count();
    // How many may be open before the walk stops handing its folders to files (a share of
    // the limit on open files): the files of folders met after that are opened by path,
    // so the folders waiting on a search that has fallen behind stay bounded.
    static size_t shared_limit();
};
