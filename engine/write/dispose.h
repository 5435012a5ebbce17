// Internal to the engine: the writer of one output file and the rules for where it goes.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <unordered_map>

#include "File_dispose.h"
#include "pack.h"
#include "write_failure.h"

class file_replacement;
struct replaced_input;

struct dispose {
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
    // is then taken as it is written.
    bool digest_output = false;
    // What this writer may give up when it overwrites; unset, the default job's
    // (set_write_allowances). A job's finishing sets its own.
    std::optional<write_allowances> allowances;

    // Why the last apply wrote nothing (none when it wrote its file), and its words. For
    // Overwrite, changed_while_replacing means the output was written, but a program that
    // does not lock changed the old file in the moment before the rename.
    write_failure failure_code = write_failure::none;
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
    int32_t commit();

private:
    friend file_replacement* staged_output(dispose& writer);

    // Declared before staged_, which may still use it as it goes.
    std::unique_ptr<replaced_input> input_;
    std::unique_ptr<file_replacement> staged_;
    std::string target_;
};
