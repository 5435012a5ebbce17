// Reading the undo folder and a journal's manifest through descriptors (undo_folder.h
// tells how they are opened).
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <vector>

#include "Undo_manifest.h"

// No manifest line is longer than this, its line end included: the writer never writes
// one, and the reader fails a journal holding one.
inline constexpr size_t manifest_line_limit = 64 * 1024;

// The ids of the journals in the undo folder open at `root_fd`, oldest first.
std::vector<std::string> job_ids_in(int root_fd);

// Reads the manifest of the journal open at `journal_fd`, found at `folder`. nullopt with
// `error` set when it cannot be read, is not a manifest, or holds a malformed line (the
// error then names the line's number).
std::optional<undo_record> read_journal(int journal_fd, const std::string& folder, std::string& error);
