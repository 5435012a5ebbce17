// The writer of one output file and the rules for where it goes.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <unordered_map>

#include "pack.h"
#include "scanlib_export.h"

class file_replacement;
struct replaced_input;

// What an overwrite may give up, both off unless the user asks. `force`: replace a file
// whose owner cannot be kept, that is read-only for the user, or whose extended attributes
// cannot be copied. `break_links`: replace one name of a file with other hard links (the
// other names keep the old content).
struct write_allowances {
    bool force = false;
    bool break_links = false;
};

struct SCANLIB_API dispose {
    dispose();
    ~dispose();
    dispose(dispose&&) noexcept;
    dispose& operator=(dispose&&) noexcept;

    _pack pack;
    std::string file_name;
    std::string out_folder;
    // Left empty by apply, which walks the ranges as one sorted list instead of looking
    // every position up here.
    std::unordered_map<file_offset, file_offset> hit_map;
    std::string base_folder;
    std::string base_name, extension;
    std::string rel_folder;
    std::string save_folder;
    std::string customize_folder;
    std::string mirror_base;  // Customize: inputs below it keep only their path from it

    // Set by a host that keeps the old bytes of overwritten files: the digest of the output
    // is then taken as it is written (staged()->digest()).
    bool digest_output = false;
    // What this writer may give up when it overwrites; unset, the default job's
    // (set_write_allowances). A job's finishing sets its own.
    std::optional<write_allowances> allowances;

    // Why the last apply wrote nothing ("" when it wrote its file).
    // One of "buffer released", "no file name", "output folder missing" (Customize),
    // "cannot create folder", "output folder is a link" and "output is a link" (Default,
    // Customize: a link planted in the output tree), "unknown operation", "no place chosen"
    // (every place switched off), "output would overwrite input" (Default, Customize),
    // "cannot write", "changed since search" or "deleted since search" (the input has no
    // name any more), or for Overwrite: "has other hard links", "cannot keep owner",
    // "read-only", "cannot keep attributes", "locked by
    // another program", and "changed while replacing" (the output was written, but a
    // program that does not lock changed the old file in the moment before the rename).
    std::string failure;
    // The file the last apply wrote.
    std::string written_path;

    // 1 when the output was written completely, -1 otherwise (see `failure`).
    int32_t apply();

    // apply in two steps, so that the outputs of many writers are made durable together:
    // stage writes the output to a temporary file (1, or -1 with `failure`); once
    // make_durable has flushed it, commit puts it in place (1, or -1 with `failure`).
    // A writer dropped or staged again before its commit leaves no trace.
    int32_t stage();
    const file_replacement* staged() const { return staged_.get(); }
    file_replacement* staged() { return staged_.get(); }
    int32_t commit();

private:
    // Declared before staged_, which may still use it as it goes.
    std::unique_ptr<replaced_input> input_;
    std::unique_ptr<file_replacement> staged_;
    std::string target_;
};

// Sets the default job's allowances, for its finishing and for writers that have none of
// their own; the host sets them before finishing.
SCANLIB_API void set_write_allowances(const write_allowances& allowances);
SCANLIB_API write_allowances get_write_allowances();
