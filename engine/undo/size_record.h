// A closed journal's size record: the bytes its files take, written once when the journal
// is closed, so that pruning reads one small file per journal instead of measuring every
// file in it. The file "size" in the journal's folder holds
//
//   gravelkin-undo-size 1
//   manifest MANIFEST-SIZE MANIFEST-MTIME     the manifest as the record saw it
//   bytes TOTAL                               every file of the journal but this one
//   check SHA-256                             of the lines above
//
// A record is believed only when it reads back exactly and the manifest is still as it
// saw it (an undo that wrote to the manifest since, a damaged or hand-made record, or a
// journal of an earlier version without one: the journal's files are measured instead).
#pragma once

#include <sys/stat.h>

#include <cstdint>
#include <optional>
#include <string>

inline constexpr const char* size_record_name = "size";

// Writes the record of a journal whose files other than the manifest take `copies` bytes,
// in the folder open at `folder_fd`, for the manifest whose status is `manifest`. False
// when it could not be written (pruning then measures the journal's files).
bool write_size_record(int folder_fd, const struct stat& manifest, int64_t copies);

// The bytes the journal open at `journal_fd` (or in `folder`) takes, this record included,
// when its record is to be believed; nullopt otherwise.
std::optional<int64_t> recorded_journal_bytes(int journal_fd);
std::optional<int64_t> recorded_journal_bytes(const std::string& folder);
