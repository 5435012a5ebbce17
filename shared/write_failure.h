// Why a writer wrote nothing, named: one code per reason the writer, the file replacement
// under it and the finishing step can give, and the words a host shows for it. Hosts
// decide by the code; the words are made only where they are shown.
#pragma once

#include <cstdint>
#include <string_view>

#include "code_words.h"

enum class write_failure : int8_t {
    none = 0,
    buffer_released,          // the entry's file buffer was released
    no_file_name,
    output_folder_missing,    // Customize: the chosen folder is not there
    no_documents_folder,      // Default: no documents folder to write below
    cannot_create_folder,
    output_folder_is_link,    // a link planted in the output tree
    output_is_link,
    unknown_operation,
    no_place_chosen,          // every place switched off
    would_overwrite_input,    // Default, Customize: the output is the input itself
    cannot_write,
    changed_since_search,
    deleted_since_search,     // the input has no name any more
    other_hard_links,         // Overwrite: the input has other names
    cannot_keep_owner,
    read_only,
    cannot_keep_attributes,
    locked,                   // another program holds the input's lock
    changed_while_replacing,  // written, but the old file changed in the moment before the rename
    out_of_memory,
    cannot_keep_backup,       // the undo journal could not keep the old bytes
};

inline constexpr code_words<write_failure> write_failure_names[] = {
    {write_failure::none, ""},
    {write_failure::buffer_released, "buffer released"},
    {write_failure::no_file_name, "no file name"},
    {write_failure::output_folder_missing, "output folder missing"},
    {write_failure::no_documents_folder, "no documents folder"},
    {write_failure::cannot_create_folder, "cannot create folder"},
    {write_failure::output_folder_is_link, "output folder is a link"},
    {write_failure::output_is_link, "output is a link"},
    {write_failure::unknown_operation, "unknown operation"},
    {write_failure::no_place_chosen, "no place chosen"},
    {write_failure::would_overwrite_input, "output would overwrite input"},
    {write_failure::cannot_write, "cannot write"},
    {write_failure::changed_since_search, "changed since search"},
    {write_failure::deleted_since_search, "deleted since search"},
    {write_failure::other_hard_links, "has other hard links"},
    {write_failure::cannot_keep_owner, "cannot keep owner"},
    {write_failure::read_only, "read-only"},
    {write_failure::cannot_keep_attributes, "cannot keep attributes"},
    {write_failure::locked, "locked by another program"},
    {write_failure::changed_while_replacing, "changed while replacing"},
    {write_failure::out_of_memory, "out of memory"},
    {write_failure::cannot_keep_backup, "cannot keep backup"},
};

// The words shown for `code` ("" for none).
constexpr std::string_view failure_text(write_failure code) { return words_in(write_failure_names, code); }

// Whether the user may overrule the failure by forcing: the file would lose its owner or
// attributes, or its mode says it is not to be written.
constexpr bool is_forcible(write_failure code) {
    return code == write_failure::read_only || code == write_failure::cannot_keep_owner ||
           code == write_failure::cannot_keep_attributes;
}

// Whether the new file is in place despite the failure.
constexpr bool output_in_place(write_failure code) {
    return code == write_failure::none || code == write_failure::changed_while_replacing;
}
