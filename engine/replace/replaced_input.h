// The input file an overwrite replaces, held open from the first check to the rename.
#pragma once

#include <fcntl.h>
#include <sys/stat.h>

#include <string>

#include "pack.h"
#include "write_failure.h"

class held_input {
public:
    held_input() = default;
    ~held_input();
    held_input(const held_input&) = delete;
    held_input& operator=(const held_input&) = delete;

    // Opens `path` (never through a link, never blocking on a special file) and checks
    // that it is still the file the search loaded. none or the reason. Where the search kept
    // its descriptor of the file, that one is taken over instead, and only the name is
    // looked at (it must name that file, not a link to it).
    write_failure open(const std::string& path, f_buffer& loaded);
    int fd() const { return fd_; }
    // Whether the last open failed because `path` is a symbolic link.
    bool met_link() const { return met_link_; }
    // The status the file had when opened.
    const struct stat& status() const { return status_; }

    // Gives the held file the second name `name` in the folder open at `folder`, when it is
    // still what the search loaded. The link changes the file's change time: the final
    // check then expects the time it has just after the link. 0, or the errno of the
    // failure (ESTALE when the file changed since the search).
    int link_into(int folder, const std::string& name, const f_buffer& loaded);
    // Takes back the name link_into gave, when the file has another name still (it is not
    // left to that name alone). Where nothing but that link and this removal changed the
    // file, `loaded` learns its new change time, so that the same results may be finished
    // again.
    void unlink_from(int folder, const std::string& name, f_buffer& loaded);

    // Takes the advisory lock every run of this program takes before its final check,
    // waiting a while for another run to finish its rename. none (also where the file
    // system has no such locks) or the reason.
    write_failure lock();
    // The final check, under the lock: `name` in the folder open at `folder` still names
    // the opened file, and that file is still what the search loaded. none, or
    // changed or deleted since search.
    write_failure check_again(int folder, const std::string& name, const f_buffer& loaded);
    // True when the opened file changed after check_again (a program that does not lock
    // wrote to it in the moment before the rename).
    bool changed_after_check() const;

private:
    write_failure look_at(const std::string& path, const f_buffer& loaded);

    int fd_ = -1;
    bool from_search_ = false;
    bool met_link_ = false;
    struct stat status_ {};
    struct stat checked_ {};
    int64_t linked_ctime_ns_ = -1;  // the change time link_into left, or -1
};

// The nanosecond time stamps of a status.
int64_t mtime_ns(const struct stat& status);
int64_t ctime_ns(const struct stat& status);
// Whether the file of `now` is the one whose state `loaded` recorded (unknown fields, -1,
// are not compared).
bool same_as_loaded(const struct stat& now, const f_buffer& loaded);
// Records in `buffer` what the file of `status` looks like, so a later overwrite can tell
// whether it has changed since.
void remember_disk_state(f_buffer& buffer, const struct stat& status);
// Why the file named `path` (relative to `folder` when it is not absolute) is not the one
// the search loaded: deleted since search when nothing has that name any more, else
// changed since search.
write_failure changed_since_search(const std::string& path, int folder = AT_FDCWD);
