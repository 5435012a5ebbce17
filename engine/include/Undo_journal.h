// Keeping the old bytes of every file an in-place job replaces, so that the job can be
// undone (Undo_manifest.h describes the folder).
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>

#include "scanlib_export.h"

// How many journals, and how many bytes of them, starting a job leaves (itself included):
// older ones go first.
inline constexpr size_t undo_keep_jobs = 10;
inline constexpr int64_t undo_keep_bytes = 1ll << 30;

// Only what hosts call leaves the library: the class is not exported as a whole.
class undo_journal final {
public:
    // Prunes the journals below `root`, then starts a new one for a job described by
    // `command`. nullptr, with `error` set, when its folder cannot be made or the undo
    // folder is not the user's own (Undo_manifest.h).
    SCANLIB_API static std::shared_ptr<undo_journal> start(const std::string& root, const std::string& command,
                                               std::string& error);
    // Ends the journal: one that kept nothing is removed; one that kept files gets its
    // size record, which pruning reads, and the older journals that no longer fit beside
    // it within the limits are removed.
    SCANLIB_API ~undo_journal();
    undo_journal(const undo_journal&) = delete;
    undo_journal& operator=(const undo_journal&) = delete;

    SCANLIB_API const std::string& id() const;
    SCANLIB_API const std::string& folder() const;
    // Files kept so far.
    SCANLIB_API int64_t kept() const;

    // What the journal holds while its job runs, the engine's own (undo/journal_state.h).
    struct state;

private:
    undo_journal();
    friend state& journal_side(undo_journal& journal);
    std::unique_ptr<state> state_;
};
