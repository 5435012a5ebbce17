// Where finished files go, named: the settings file's words, which are also the texts the
// engine's finishing call takes.
#pragma once

#include <optional>
#include <string_view>

#include "code_words.h"

enum class save_folder_choice {
    documents,  // "My Documents/Gravelkin"
    overwrite,  // the file's own folder: the file is overwritten
    customize,  // a folder the user chose
};

inline constexpr code_words<save_folder_choice> save_folder_names[] = {
    {save_folder_choice::documents, "Default"},
    {save_folder_choice::overwrite, "Overwrite"},
    {save_folder_choice::customize, "Customize"},
};

// The word of a choice.
constexpr std::string_view save_folder_word(save_folder_choice choice) { return words_in(save_folder_names, choice); }

// The choice a word names exactly (whole text, same case), or nothing.
constexpr std::optional<save_folder_choice> save_folder_named(std::string_view word) {
    return code_in(save_folder_names, word);
}

// The choice a writer acts on: any text that names none is the safe place, documents.
constexpr save_folder_choice save_folder_of(std::string_view word) {
    return save_folder_named(word).value_or(save_folder_choice::documents);
}
