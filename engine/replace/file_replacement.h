// Internal to the engine: replacing a file only with a complete, flushed new version of it,
// one at a time or in batches made durable together; the writer and the undo both use it.
#pragma once

#include <sys/stat.h>

#include <cstddef>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "File_dispose.h"
#include "write_failure.h"
#include "base/sha256.h"
#include "replace/replaced_input.h"

// The input file an overwrite replaces: what the search loaded from it, and what the user
// allows to be given up in replacing it.
struct replaced_input {
    f_buffer* loaded = nullptr;  // not changed, but the search's descriptor is taken from it
    write_allowances allowances;
};

class pending_file;

// Makes a new file appear at `target` with the bytes `fill` writes to the descriptor it is
// given, or leaves `target` exactly as it was. The bytes go to a temporary file in the
// target's folder, are flushed to disk and only then renamed over `target`. With `input`
// (an overwrite), the new file keeps the old one's owner, permission bits, user extended
// attributes and access ACL, and the old file is checked again, under a lock that other
// runs of this program respect, just before the rename. In steps, so that many new files
// can be made durable together: stage writes the temporary file, make_durable flushes a
// whole batch of them, commit renames one. A replacement dropped before its commit removes
// its temporary file and leaves `target` as it was.
class file_replacement {
public:
    file_replacement();
    ~file_replacement();
    file_replacement(const file_replacement&) = delete;
    file_replacement& operator=(const file_replacement&) = delete;

    // Everything up to the flush. `input` must outlive the replacement. none or the reason.
    write_failure stage(const std::string& target, const replaced_input* input,
                      const std::function<bool(int fd)>& fill);
    // As stage for a new file (no input), made as `name` in the folder open at `folder_fd`
    // (taken over; `target` is its path, for the caller) with the permission bits `mode`,
    // and renamed into place relative to that folder. A link standing at `name` is
    // refused (output_is_link): nothing is written through it.
    write_failure stage_in(int folder_fd, const std::string& name, const std::string& target, mode_t mode,
                         const std::function<bool(int fd)>& fill);
    // The temporary file; -1 before a successful stage.
    int fd() const;
    // For an overwrite, after a successful stage: gives the old file a second name, `name` in
    // the folder open at `folder` (on the target's file system; it must stay open as long
    // as this replacement), while it is still the file the search loaded. The commit then
    // swaps the new file with the old one and checks that the old one is what it moved
    // out; the old file lives on under `name` alone, made private (0600). A replacement
    // dropped without that swap takes the name back where the old file has another name
    // still. 0, or the errno of the failure (ESTALE: the file changed since the search).
    int link_old_file(int folder, const std::string& name);
    // Where the new file goes (the target given to stage, or the file its link leads to),
    // and for an overwrite the old file there, held open.
    const std::string& target() const { return target_; }
    const held_input* old_file() const { return old_.get(); }
    // For an overwrite: what the search loaded from the old file (nullptr otherwise), and
    // the new file's status once written (its size and modification time; its owner and
    // mode may have been set after).
    const f_buffer* loaded() const { return input_ ? input_->loaded : nullptr; }
    const struct stat& written_status() const { return written_; }
    // The digest of the new file's bytes, when whoever filled it took one.
    const std::optional<file_digest>& digest() const { return digest_; }
    void set_digest(file_digest digest) { digest_ = std::move(digest); }
    // Only once the temporary file is durable: the final check and the rename. On success
    // (and on changed_while_replacing, when the new file is in place all the same)
    // `written` receives the new file's status.
    write_failure commit(struct stat* written);

private:
    std::string target_;
    std::string name_in_folder_;  // stage_in's name, the commit's target in its folder
    const replaced_input* input_ = nullptr;
    struct stat written_ {};
    std::optional<file_digest> digest_;
    int linked_folder_ = -1;  // where link_old_file gave the old file its second name
    std::string linked_name_;
    bool swapped_ = false;  // the commit put the new file in the old one's place
    std::unique_ptr<held_input> old_;
    std::unique_ptr<pending_file> file_;
};

// Gives the file open at `fd` the name `name` in the folder open at `folder` (AT_FDCWD:
// the current one). False, with errno, when it cannot.
bool link_descriptor(int fd, int folder, const char* name);

// Runs body(k) for every k below `count` on up to `threads` threads, the calling one
// included; each k is taken by exactly one of them. Where no further thread can be
// started, those running do the rest. An exception from body leaves that item undone.
void for_each_on_threads(size_t count, size_t threads, const std::function<void(size_t)>& body);

// Makes the content and metadata of every staged file of `batch` durable, and those of the
// files and folders open at `with`. Each is flushed with fsync, on its own descriptor (which
// reports any failed write of it since it was opened); all at once through io_uring, or
// where that cannot be used several at once from as many threads, so that the file
// system serves them with few journal commits. Unlike one flush
// of the whole file system, this never waits for other programs' unwritten files. False
// when any flush failed: none of the files may then be trusted.
bool make_durable(const std::vector<const file_replacement*>& batch, const std::vector<int>& with = {});

