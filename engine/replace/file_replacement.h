// Internal pieces of the output writer (File_dispose*.cpp): the found ranges in walking
// order, the buffered output, the rules at a range, and replacing a file safely.
#pragma once

#include <sys/stat.h>
#include <sys/uio.h>

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "File_dispose.h"
#include "File_dispose_input.h"
#include "Sha256.h"
#include "pack.h"

// Where a writer's output goes for each save-folder choice, and making its folders.
void default_paths(dispose& writer, const std::string& path);
void overwrite_paths(dispose& writer, const std::string& path);
void customize_paths(dispose& writer, const std::string& path);
// Creates the writer's output tree below `out_folder` and points `out_folder` at the output
// folder. Returns that folder's descriptor (the caller closes it), or -1 with errno (ELOOP
// or ENOTDIR where a link or a file stands at one of its levels).
int make_folders(dispose& writer);

struct hit_range {
    file_offset begin;
    file_offset end;
};

// The ranges of terms A, B and C sorted by begin, one per begin: when several begin at the
// same offset, the one entered last (A before B before C, each in list order) wins. Ends are
// cut at `length`; empty, inverted and out-of-file ranges are dropped so the walk always ends.
// The places the user switched off are left out.
std::vector<hit_range> sorted_hits(const _pack& pack, file_offset length);

// Where the output bytes of an entry go: the file being written, or a preview's reader.
// Once failed() is true every further byte is dropped.
class byte_sink {
public:
    virtual ~byte_sink() = default;
    virtual void put(const char* bytes, size_t count) = 0;
    virtual void put_zeros(size_t count) = 0;
    virtual bool failed() const = 0;
    // Told where the walk applies the operation: before the rule at the place that begins
    // at input offset `begin` writes, and after it, with the input offset it goes on from.
    virtual void place_begins(file_offset /*begin*/) {}
    virtual void place_ends(file_offset /*end*/) {}
};

// The file a mapped buffer maps, open for reading, so that the writer can have long
// unchanged runs copied by the kernel from file to file (copy_file_range) instead of
// reading them through the mapping's pages. An overwrite lends the input it holds; any
// other output opens the file again, and only when it is still the file the search loaded.
// A buffer on the heap (a copy taken at search time) has no source: its bytes, not the
// file's present ones, are what is written.
class copy_source {
public:
    copy_source(const f_buffer& buffer, const std::string& path, const held_input* held);
    ~copy_source();
    copy_source(const copy_source&) = delete;
    copy_source& operator=(const copy_source&) = delete;

    // The file's offset of `bytes` when all `count` of them lie in the mapped buffer and
    // may be copied from the file; -1 otherwise (no source, or a damaged mapping).
    file_offset offset_of(const char* bytes, size_t count) const;
    int fd() const { return fd_; }

private:
    const f_buffer& buffer_;
    int fd_ = -1;
    bool owned_ = false;
};

// Normally nullptr; set only by tests, to stand in for the copy_file_range call
// (same arguments and results, errno included).
extern ssize_t (*copy_range_hook)(int in, off_t* in_offset, int out, size_t count);

// Hands output bytes to the file in few write calls. Short pieces (texts, bytes between
// close places) are gathered in a block; long runs of the input are written from where
// they lie (a mapping's pages), without a copy; both go out together with writev. With a
// copy source, long runs are instead copied inside the kernel from the input file, and
// its holes left as holes; where the file systems cannot copy (EXDEV, EINVAL, ENOSYS,
// EOPNOTSUPP) the rest goes by writev.
// Every few MiB written the file's pages are sent on their way to the disk, so the flush
// that makes the file durable has little left to wait for. After the first failed write
// (or an input that ends early) every further byte is dropped and failed() stays true.
// The block is sized for `expected` output bytes (at most a few MiB): a small file's
// writer then takes a small block from the heap instead of mapping, faulting in and
// unmapping a large one.
class buffered_output : public byte_sink {
public:
    explicit buffered_output(int fd, const copy_source* source = nullptr, size_t expected = SIZE_MAX);
    void put(const char* bytes, size_t count) override;
    void put_zeros(size_t count) override;
    // Writes what is still pending; false when any write failed.
    bool finish();
    bool failed() const override { return failed_; }

private:
    void flush();
    // Makes room for a piece of `count` bytes gathered in the block.
    void make_room(size_t count);
    void queue(const char* bytes, size_t count);
    // Copies what it can of a long run from the copy source; returns how many bytes.
    size_t copy_from_source(const char* bytes, size_t count);
    void count_written(size_t count);

    int fd_;
    const copy_source* source_;
    bool copying_ = true;      // until the kernel first refuses to copy between these files
    int64_t written_ = 0;      // bytes handed to the file so far
    int64_t sent_to_disk_ = 0;  // bytes whose write-back has been started
    bool ends_in_hole_ = false;  // the last bytes handed over were a skipped hole
    size_t capacity_;                  // bytes the block holds
    std::unique_ptr<char[]> pending_;  // left uninitialised: only the used part is touched
    size_t used_ = 0;
    std::vector<iovec> pieces_;  // what the next writev sends, in order
    size_t queued_ = 0;          // bytes in pieces_
    bool failed_ = false;
};

// Passes the bytes on to another sink and takes their digest on the way, so that the
// output's digest needs no second read of the file.
class digesting_sink : public byte_sink {
public:
    explicit digesting_sink(byte_sink& out) : out_(out) {}
    void put(const char* bytes, size_t count) override;
    void put_zeros(size_t count) override;
    bool failed() const override { return out_.failed(); }
    void place_begins(file_offset begin) override { out_.place_begins(begin); }
    void place_ends(file_offset end) override { out_.place_ends(end); }
    // The size and digest of the bytes passed on.
    file_digest finish() { return digest_.finish(); }

private:
    byte_sink& out_;
    sha256_stream digest_;
};

// Writes the buffer of `pack` with its operation applied at every range of `hits`.
// The operation must be 0 (Replace), 1 (Insert) or 2 (Delete).
void write_with_operation(const _pack& pack, const std::vector<hit_range>& hits, byte_sink& out);

// The folder part and the name of a path (split at its last "/"; "/a" has the folder "").
struct path_parts {
    std::string folder;
    std::string name;
};
path_parts split_path(const std::string& path);
// `folder` + "/" + `name`, without doubling a "/" that `folder` already ends with.
std::string join_path(const std::string& folder, const std::string& name);

// The input file an overwrite replaces: what the search loaded from it, and what the user
// allows to be given up in replacing it.
struct replaced_input {
    f_buffer* loaded = nullptr;  // not changed, but the search's descriptor is taken from it
    write_allowances allowances;
};

// Makes a new file appear at `target` with the bytes `fill` writes to the descriptor it is
// given, or leaves `target` exactly as it was. The bytes go to a temporary file in the
// target's folder, are flushed to disk and only then renamed over `target`. With `input`
// (an overwrite), the new file keeps the old one's owner, permission bits, user extended
// attributes and access ACL, and the old file is checked again, under a lock that other
// runs of this program respect, just before the rename. On success `written` receives the
// new file's status. Returns "" on success, else the reason.
std::string replace_file(const std::string& target, const replaced_input* input,
                         const std::function<bool(int fd)>& fill, struct stat* written);

class pending_file;

// replace_file in steps, so that many new files can be made durable together: stage writes
// the temporary file, make_durable flushes a whole batch of them, commit renames one. A
// replacement dropped before its commit removes its temporary file and leaves `target` as
// it was.
class file_replacement {
public:
    file_replacement();
    ~file_replacement();
    file_replacement(const file_replacement&) = delete;
    file_replacement& operator=(const file_replacement&) = delete;

    // Everything up to the flush. `input` must outlive the replacement. "" or the reason.
    std::string stage(const std::string& target, const replaced_input* input,
                      const std::function<bool(int fd)>& fill);
    // As stage for a new file (no input), made as `name` in the folder open at `folder_fd`
    // (taken over; `target` is its path, for the caller) with the permission bits `mode`,
    // and renamed into place relative to that folder. A link standing at `name` is
    // refused ("output is a link"): nothing is written through it.
    std::string stage_in(int folder_fd, const std::string& name, const std::string& target, mode_t mode,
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
    // Only once the temporary file is durable: the final check and the rename.
    std::string commit(struct stat* written);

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
// reports any failed write of it since it was opened); several at once, from as many
// threads, so that the file system serves them with few journal commits. Unlike one flush
// of the whole file system, this never waits for other programs' unwritten files. False
// when any flush failed: none of the files may then be trusted.
bool make_durable(const std::vector<const file_replacement*>& batch, const std::vector<int>& with = {});

// Moments while an input file is replaced at which tests act on it: the new content is
// complete and durable; the final check has passed and the rename comes next. Normally
// nullptr; set only by tests.
enum class replace_stage { content_written, checked };
extern void (*replace_stage_hook)(replace_stage stage, const std::string& target);

// A fresh hidden name in `folder` for a temporary file: ".gravelkin-<pid>-<n>.tmp".
std::string temporary_name(const std::string& folder);
// Removes the temporary files in `folder` whose process has ended (left by a kill). Runs
// once per folder in the life of this process. With `folder_fd`, the folder open there is
// the one looked in (`folder` is its path).
void remove_stale_temporaries(const std::string& folder, int folder_fd = -1);

// Copies the user extended attributes (user.*) and the access ACL of the file open at
// `from` to the file open at `to`, and in a run as root the security.* and trusted.*
// ones too (a binary's capabilities); false when one could not be copied.
bool copy_attributes(int from, int to);

// The input file of a new output, opened at `path` when it is still the file the search
// loaded (by device and inode, where recorded); its status in `status`. -1 otherwise.
int open_output_source(const std::string& path, const f_buffer& loaded, struct stat& status);
// The permission bits a new output of `input` is made with.
mode_t output_creation_mode(const struct stat& input);
// Gives the new output open at `new_fd` the mode bits of its input (open at `input_fd`,
// with status `input`), its owner and group where the process may, and its extended
// attributes where the output's file system holds them.
void keep_input_traits(int new_fd, int input_fd, const struct stat& input);

// `path` with every symbolic link resolved, or "" when it does not exist.
std::string resolved_path(const std::string& path);
// `path` made absolute against the current folder (symbolic links are not resolved).
std::string absolute_path(const std::string& path);
