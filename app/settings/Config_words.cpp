/*
 * Decides whether a settings-file value is one the program understands for its key. A table pairs
 * each checked key with a test (the choice enums' word lookup, Yes or No for switches, the
 * save-folder names, or the encoding check), and config_value_known scans it in order and passes
 * anything unlisted.
 */
#include "Config_words.h"

#include <string_view>

#include "Save_folder.h"
#include "Text_encoding.h"
#include "option_choices.h"

namespace {

template <class Choice>
bool names_choice(const std::string& value) {
    return choice_from_word<Choice>(value).has_value();
}

struct checked_key {
    std::string_view key;
    bool (*known)(const std::string& value);
};

bool is_switch_word(const std::string& value) { return value == "Yes" || value == "No"; }
bool is_save_folder_word(const std::string& value) { return save_folder_named(value).has_value(); }

// Keys absent from this table, such as CustomizeFolder, are never tested; the scan stops at the
// first matching entry.
const checked_key checked_keys[] = {
    {"TextType", names_choice<text_type_choice>},
    {"IgnoreCase", is_switch_word},
    {"WholeWord", is_switch_word},
    {"PreserveCase", is_switch_word},
    {"DefaultLogic", names_choice<logic_choice>},
    {"Position", names_choice<position_choice>},
    {"SkipIf", names_choice<skip_choice>},
    {"Operates", names_choice<operation_choice>},
    {"InsertOption", names_choice<insert_choice>},
    {"DeleteOption", names_choice<delete_choice>},
    {"FileFormat", names_choice<file_format_choice>},
    {"LineFormat", names_choice<line_format_choice>},
    {"SaveFolder", is_save_folder_word},
    {"Encoding", text_encoding_known},
};

}  // namespace

bool config_value_known(const std::string& key, const std::string& value) {
    // Empty stands for the default, so it passes before any key is looked up.
    if (value.empty()) return true;
    for (const checked_key& checked : checked_keys)
        if (checked.key == key) return checked.known(value);
    return true;
}
