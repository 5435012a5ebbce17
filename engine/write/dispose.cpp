// The writer of one output file: checks that the entry may be written where it goes, then
// writes its content with the operation applied.
#include "write/dispose.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <optional>
#include <utility>

#include "File_aux.h"
#include "Scan_job.h"
#include "base/paths.h"
#include "input/buffer_load.h"
#include "replace/replaced_input.h"
#include "replace/file_replacement.h"
#include "save_folder_choice.h"
#include "write/apply_operation.h"
#include "write/buffered_output.h"
#include "write/digesting_sink.h"
#include "write/found_places.h"
#include "write/hit_ranges.h"
#include "write/input_traits.h"
#include "write/output_paths.h"
#include "write/staged_output.h"

namespace {

bool is_folder(const std::string& path) {
    struct stat status {};
    return ::stat(path.c_str(), &status) == 0 && S_ISDIR(status.st_mode);
}

// The file an overwrite replaces: `path` itself when it is an absolute path without "." or
// ".." parts, else `path` with every link resolved ("" when it does not exist). A plain path
// that is a symbolic link is resolved by the replacement when it meets one.
std::string overwritten_file(const std::string& path) {
    const bool plain = path.starts_with('/') && path.find("/./") == std::string::npos &&
                       path.find("/../") == std::string::npos && !path.ends_with("/.") &&
                       !path.ends_with("/..");
    return plain ? path : resolved_path(path);
}

// The folder entry `path` names, with the links of its folder resolved: two paths name
// the same entry exactly when these agree.
std::string canonical_entry(const std::string& path) {
    const path_parts parts = split_path(absolute_path(path));
    const std::string folder = resolved_path(parts.folder.empty() ? "/" : parts.folder);
    return folder.empty() ? path : join_path(folder, parts.name);
}

std::string output_name(const dispose& writer) {
    if (writer.extension.empty()) return writer.base_name;
    return writer.base_name + "." + writer.extension;
}

// Closes a descriptor it still holds when it goes out of scope.
struct fd_holder {
    int fd = -1;
    ~fd_holder() {
        if (fd >= 0) ::close(fd);
    }
    int release() { return std::exchange(fd, -1); }
};

// Fills the path fields for the writer's save-folder choice and creates the output tree;
// `folder` then holds the output folder open (not for Overwrite). Returns none when
// `out_folder` is ready, else the reason.
write_failure prepare_output_folder(dispose& writer, fd_holder& folder) {
    const save_folder_choice where = save_folder_of(writer.save_folder);
    if (where == save_folder_choice::overwrite) {
        overwrite_paths(writer, writer.file_name);
        writer.out_folder = writer.rel_folder;
        return write_failure::none;
    }
    if (where == save_folder_choice::customize) {
        customize_paths(writer, writer.file_name);
        // Only the levels below the chosen folder are ever created.
        if (writer.base_folder.empty() || !is_folder(writer.base_folder))
            return write_failure::output_folder_missing;
        writer.out_folder = writer.base_folder;
    } else {
        // "Default", and the safe place for any other text.
        default_paths(writer, writer.file_name);
        if (writer.base_folder.empty()) return write_failure::no_documents_folder;
        writer.out_folder = join_path(writer.base_folder, "Gravelkin");
        ::mkdir(writer.out_folder.c_str(), 0777);
    }
    folder.fd = make_folders(writer);
    if (folder.fd >= 0) return write_failure::none;
    return errno == ELOOP ? write_failure::output_folder_is_link : write_failure::cannot_create_folder;
}

// Whether writing `target` would replace the input file or the file its link points to.
bool replaces_input(const std::string& target, const std::string& input) {
    const std::string entry = canonical_entry(target);
    return entry == canonical_entry(input) || entry == resolved_path(input);
}

// A mapped input is read from the file itself, not from a copy taken at search time, so a
// file changed since (in place, or by a program that does not lock) must not be copied:
// an overwrite checks this under its lock, any other output here, after writing.
bool mapped_input_unchanged(const std::string& path, const f_buffer& loaded) {
    struct stat now {};
    return !loaded.mapping || (::stat(path.c_str(), &now) == 0 && same_as_loaded(now, loaded));
}

int32_t refuse(dispose& writer, write_failure reason) {
    writer.failure_code = reason;
    writer.failure = failure_text(reason);
    return -1;
}

}  // namespace

file_replacement* staged_output(dispose& writer) { return writer.staged_.get(); }

dispose::dispose() = default;
dispose::~dispose() = default;
dispose::dispose(dispose&&) noexcept = default;
dispose& dispose::operator=(dispose&&) noexcept = default;

int32_t dispose::apply() {
    if (stage() != 1) return -1;
    if (!make_durable({staged_.get()})) {
        staged_.reset();
        return refuse(*this, write_failure::cannot_write);
    }
    return commit();
}

int32_t dispose::stage() {
    failure.clear();
    failure_code = write_failure::none;
    written_path.clear();
    hit_map.clear();
    staged_.reset();

    const f_buffer* buffer = pack.buffer.get();
    if (!buffer || buffer->released || buffer->length < 0 || (buffer->length > 0 && !buffer->data))
        return refuse(*this, write_failure::buffer_released);
    if (file_name.empty()) return refuse(*this, write_failure::no_file_name);

    fd_holder folder;
    const write_failure folder_failure = prepare_output_folder(*this, folder);
    if (folder_failure != write_failure::none) return refuse(*this, folder_failure);
    if (!is_named(pack.opts.operates)) return refuse(*this, write_failure::unknown_operation);

    const bool overwrite = save_folder_of(save_folder) == save_folder_choice::overwrite;
    input_.reset();
    if (overwrite) {
        // The input's own file, through any symbolic link. Content shorter or longer than
        // the file it was loaded from would replace the file with part of it; after this
        // program's own overwrite the file is its output, of whatever length.
        target_ = overwritten_file(file_name);
        const bool partly_loaded =
            !buffer->disk_holds_output && buffer->disk_size >= 0 && buffer->disk_size != buffer->length;
        if (target_.empty()) return refuse(*this, changed_since_search(file_name));
        if (partly_loaded) return refuse(*this, write_failure::changed_since_search);
        const write_allowances allowed = allowances.value_or(default_job().allowances());
        input_ = std::make_unique<replaced_input>(replaced_input{pack.buffer.get(), allowed});
    } else {
        target_ = join_path(out_folder, output_name(*this));
        if (replaces_input(target_, file_name)) return refuse(*this, write_failure::would_overwrite_input);
    }

    const std::vector<hit_range> hits =
        pack.places_found_by_writer ? std::vector<hit_range>{} : sorted_hits(pack, buffer->length);
    if (hits.empty() && !pack.switched_off.empty()) return refuse(*this, write_failure::no_place_chosen);
    auto replacement = std::make_unique<file_replacement>();
    std::optional<file_digest> digest;
    const auto fill = [&](int fd) {
        const copy_source source(*buffer, file_name, replacement->old_file());
        // The output is about as long as the input; a longer one is written in more pieces.
        buffered_output file(fd, &source, static_cast<size_t>(buffer->length) + 4096);
        if (!digest_output) return write_entry(pack, hits, source.fd(), file) && file.finish();
        digesting_sink out(file);
        const bool written = write_entry(pack, hits, source.fd(), out);
        digest = out.finish();
        return written && file.finish();
    };
    write_failure staging = write_failure::none;
    if (overwrite) {
        staging = replacement->stage(target_, input_.get(), fill);
    } else {
        // A new file takes its input's mode, owner and attributes, as a careful copy does;
        // an input no longer there (or no longer the file searched) leaves the defaults.
        struct stat source_status {};
        fd_holder source{open_output_source(file_name, *buffer, source_status)};
        const mode_t mode = source.fd >= 0 ? output_creation_mode(source_status) : 0666;
        staging = replacement->stage_in(folder.release(), output_name(*this), target_, mode, fill);
        if (staging == write_failure::none && source.fd >= 0) keep_input_traits(replacement->fd(), source.fd, source_status);
    }
    if (digest) replacement->set_digest(std::move(*digest));
    if (f_damaged(*buffer) || (!overwrite && !mapped_input_unchanged(file_name, *buffer)))
        return refuse(*this, changed_since_search(file_name));
    if (staging != write_failure::none) return refuse(*this, staging);
    target_ = replacement->target();
    staged_ = std::move(replacement);
    return 1;
}

int32_t dispose::commit() {
    if (!staged_) return refuse(*this, write_failure::cannot_write);
    struct stat written {};
    const write_failure committed = staged_->commit(&written);
    staged_.reset();
    const bool replaced = output_in_place(committed);
    if (input_ && replaced) {
        // The file now differs from what the search loaded; finishing the same results
        // again must still be allowed to replace it.
        remember_disk_state(*pack.buffer, written);
        pack.buffer->disk_holds_output = true;
    }
    if (committed != write_failure::none) return refuse(*this, committed);
    written_path = target_;
    return 1;
}
