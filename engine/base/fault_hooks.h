// The moments at which tests act inside the engine, or stand in for a system call. Every
// hook is null unless a test has set it; the engine then does what it always does.
#pragma once

#include <sys/types.h>

#include <cstddef>
#include <string>

// Moments while an input file is replaced at which tests act on it: the new content is
// complete and durable; the final check has passed and the rename comes next.
enum class replace_stage { content_written, checked };

struct fault_hooks {
    // Right after a file's bytes are read or mapped by the search, before anything looks
    // at them.
    void (*file_loaded)(const std::string& path) = nullptr;
    // A walked file between its listing and its opening by the search (to swap it for a
    // link, say); called with the file's full path.
    void (*listed_file_opening)(const std::string& path) = nullptr;
    // Stands in for the copy_file_range call (same arguments and results, errno included).
    ssize_t (*copy_range)(int in, off_t* in_offset, int out, size_t count) = nullptr;
    // At each replace_stage of an input file's replacement.
    void (*replace_stage_reached)(replace_stage stage, const std::string& target) = nullptr;
    // Stands in for the link link_into makes (same arguments as link_descriptor, same
    // result and errno).
    bool (*link_into)(int fd, int folder, const char* name) = nullptr;
};

// The hooks the engine calls.
inline fault_hooks engine_hooks;

// Owns the hooks for a test: whatever the test sets through it is cleared again when it
// goes, however the test ends.
class scoped_fault_hooks {
public:
    scoped_fault_hooks() = default;
    ~scoped_fault_hooks() { engine_hooks = {}; }
    scoped_fault_hooks(const scoped_fault_hooks&) = delete;
    scoped_fault_hooks& operator=(const scoped_fault_hooks&) = delete;

    fault_hooks* operator->() { return &engine_hooks; }
};
