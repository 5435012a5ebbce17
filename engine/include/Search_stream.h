// A search over files that arrive one by one, such as from a folder walk still running:
// worker threads take up the files (a short run at a time) as soon as they are added and
// one of them is free, and the files come back searched in the order they were added.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <utility>

#include "Rule_book.h"
#include "Scan_job.h"
#include "Walk.h"
#include "file_row.h"
#include "pack.h"
#include "scanlib_export.h"

// One file of the stream, measured and searched.
struct streamed_file {
    std::string shown;           // the file's name as the caller shows it
    _file_ row;                  // index: the position added; length, result and reason
                                 // filled in as a search call would
    std::optional<_pack> entry;  // the result entry, when it matched
    int64_t held = 0;            // bytes the job's memory budget holds for the entry
};

// What a matched file's entry holds: its bytes (with its file kept open and its Auto format
// settled) for a writer or a viewer, or its places only (a released buffer, the format as
// given), for a consumer that reports places and never reads the bytes. With
// places_and_read_bytes, searched as places_only, a file small enough to be read whole
// (not mapped) keeps the bytes it was searched in, for a consumer that shows its lines
// and would otherwise read it again; a larger file's entry has places only. With
// bytes_for_writer, the bytes as with_bytes, and a search of one term stops at its first
// place: the entry keeps no places (_pack::places_found_by_writer) and the writer applies
// each one as it finds it again, for a consumer that writes every file in one go.
enum class stream_entries { with_bytes, places_only, places_and_read_bytes, bytes_for_writer };

struct search_stream_state;  // the workers and the files in hand; the engine's own

class SCANLIB_API search_stream final {
public:
    // Files taken up and not yet done with are at most `window`, and workers take up no
    // new file while more than `held_limit` bytes of matched files are held, so that the
    // memory and the mappings in use stay bounded. A consumer that gathers files before it
    // is done with them (to write them in batches) gathers fewer than half of each.
    static constexpr size_t window = 4096;
    static constexpr int64_t held_limit = int64_t{64} << 20;

    // Starts `workers` threads (0: one per core) on `job`, whose stop request ends the
    // stream: no file is taken up after it. Every file is searched with `opts`.
    search_stream(scan_job& job, options opts, unsigned workers = 0,
                  stream_entries entries = stream_entries::with_bytes);
    // Ends the stream (as close()) and waits for the workers.
    ~search_stream();
    search_stream(const search_stream&) = delete;
    search_stream& operator=(const search_stream&) = delete;

    // Adds the file at `path` (absolute), with the name the caller shows for it; with
    // `skip_binary` it is left out unsearched (reason_binary) when its first bytes are
    // binary. With the walk's open `folder` of the file (walked_file::folder), the file is
    // opened by its last name relative to that folder. Files are added, and the stream
    // closed, from one thread at a time, not the consumer's: while a few thousand added
    // files wait to be taken up, add() waits for the workers.
    void add(std::string path, std::string shown = {}, bool skip_binary = false,
             std::shared_ptr<const walk_folder_fd> folder = nullptr) {
        walked_file file;
        file.full = std::move(path);
        file.shown = std::move(shown);
        file.folder = std::move(folder);
        add(std::move(file), skip_binary);
    }
    // Adds a file the walk handed over, by its names and open folder, as above. With
    // stream_entries::places_only or places_and_read_bytes, a walked file of known
    // identity that proves smaller than a worker's read block is searched on one read,
    // without a stat of its own, and is left out of the stream's same-file check: the walk
    // that handed it over has taken each file once already, by that identity. Files of one walk only, then. A walked
    // file is opened only as the file the walk listed (see walked_file::through_link): a
    // name that leads elsewhere by then comes back reason_changed_since_listing.
    void add(walked_file file, bool skip_binary);
    // No file is added after this.
    void close();
    // Searches every file added from now on with the rules `book` gives its path, all in
    // one pass (see _file_::rules), instead of the stream's `opts`. Called before the
    // first add().
    void use_rules(rule_book book);

    // next() and done_with() are called from one thread at a time (the consumer's).

    // The next file in the order added, once searched (waits for it). A file that names
    // the same file as an earlier one comes back unsearched, reason_same_file. After a
    // stop, files that were never searched are passed over. Empty once every file added
    // before close() has come back, or after a stop once no searched file is left.
    std::optional<streamed_file> next();
    // Lets go of a file next() gave (every one must come back here): its entry is
    // released, its memory goes back to the budget and a worker may take up another file.
    void done_with(streamed_file& file);

private:
    std::unique_ptr<search_stream_state> state_;
};
