// Internal to the engine: the texts of manifest lines.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

#include "Undo_manifest.h"

// The current time as "2026-12-13T15:17:15Z".
std::string utc_timestamp();

// The escaping of command and path texts; an escaped text that would be longer than
// `limit` is cut short after the last whole character that fits, and ends in "...".
std::string manifest_escaped(std::string_view text, size_t limit = std::string::npos);
std::string manifest_unescaped(std::string_view text);

// Reads the journal in `folder`, as read_undo_record does, for a caller that needs no
// reason when it cannot.
std::optional<undo_record> read_undo_record(const std::string& folder);
