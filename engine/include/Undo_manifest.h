// The undo journal of one in-place job as it lies on disk: a folder named by the job's id
// below undo_root(), holding the old bytes of every replaced file ("old-N") and a text
// file "manifest" that lists them. The manifest is written line by line as the job goes,
// and later lines add to earlier ones:
//
//   gravelkin-undo 1
//   date 2026-12-13T15:17:15Z              when the job started (UTC)
//   command gravelkin -i -f alpha -r beta src
//   file N OLD-SIZE OLD-MTIME OLD-SHA256 NEW-SIZE NEW-MTIME NEW-SHA256 PATH
//   replaced N                             the new file was put in place
//   not-replaced N                         the input was left as it was
//   rename N FROM<TAB>TO                   FROM is about to be renamed TO (after the files)
//   renamed N                              the rename was done
//   unrenamed N                            an undo gave it its old name back
//   restored N                             an undo put the old bytes back
//   undone 2026-12-13T16:02:11Z            an undo tried every file left
//
// Sizes are bytes, times nanoseconds since 1970, hashes SHA-256 in hexadecimal. A "file"
// line is durable, with its old-N copy, before the file is replaced; the lines after it are
// not waited for, so a file without a "replaced" or "not-replaced" line may be either.
// old-N is a copy of the old bytes, or the old file itself: given that second name before
// the swap (it is then still the input too), and the journal's alone after it. A file kept
// so and not replaced may have lost its old-N: undo never reads it.
// Command and PATH are escaped: \\ \n \r \t and \xHH for other control bytes; other bytes
// (spaces too) stand as they are, PATH running to the end of the line. PATH is absolute.
// No line is longer than 64 KiB (a longer command is cut short). A manifest with any other
// line, one cut short, or one too long is refused whole, naming the line; only a last line
// without its line end (a write a kill cut off) is passed over.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>
#include "scanlib_export.h"

struct undo_file_entry {
    int64_t number = 0;  // the old bytes lie in "old-<number>"
    std::string path;
    int64_t old_size = 0, old_mtime_ns = 0;
    std::string old_hash;
    int64_t new_size = 0, new_mtime_ns = 0;
    std::string new_hash;
    enum class state { unknown, replaced, not_replaced } outcome = state::unknown;
    bool restored = false;
};

// A file or folder the job renamed (or was about to): undone in the reverse order, before
// the files' bytes, which the journal lists under their old paths.
struct undo_rename_entry {
    int64_t number = 0;
    std::string from;
    std::string to;
    bool renamed = false;  // the rename is known to be done
    bool undone = false;
};

struct SCANLIB_API undo_record {
    std::string id;
    std::string folder;
    std::string date;
    std::string command;
    std::string undone_date;  // "" unless an undo ran over the job
    std::vector<undo_file_entry> files;
    std::vector<undo_rename_entry> renames;  // in the order they were done

    // Files the job may have replaced (all but those it left as they were).
    size_t replaced_count() const;
};

// Where the journals live: $XDG_STATE_HOME/gravelkin/undo when XDG_STATE_HOME is an
// absolute path, else ~/.local/state/gravelkin/undo; "" when there is no home folder.
SCANLIB_API std::string undo_root();

// Why the journals below `root` cannot be trusted (a link on the way, a folder of another
// user or one that others may write); "" when they can, or when there are none.
SCANLIB_API std::string undo_folder_problem(const std::string& root);

// The ids of the journals below `root`, oldest first (none when it cannot be trusted).
SCANLIB_API std::vector<std::string> undo_job_ids(const std::string& root);

// Reads the journal in `folder`; nullopt when it has no readable manifest, with `error`
// telling why (a malformed manifest line by its number).
SCANLIB_API std::optional<undo_record> read_undo_record(const std::string& folder, std::string& error);

// The manifest's file name and its first line.
inline constexpr const char* manifest_name = "manifest";
inline constexpr const char* manifest_header = "gravelkin-undo 1";
