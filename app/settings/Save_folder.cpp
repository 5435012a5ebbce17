// The save folder's words and the settings file's quoted folder.
#include "Save_folder.h"

#include "Config_template.h"

namespace {

constexpr const char* choice_key = "SaveFolder";
constexpr const char* folder_key = "CustomizeFolder";

}  // namespace

std::string CustomizeFolderText(const std::string& value) {
    // Empty or one-character values, such as a lone quote, name no folder.
    if (value.size() < 2) return {};
    // For "C:\out" the result is C:\out; a value with one quote only, as "C:\out, is kept whole.
    if (value.front() == '"' && value.back() == '"') return value.substr(1, value.size() - 2);
    // A value someone wrote without its quotes is already the bare path.
    return value;
}

std::string QuotedFolder(const std::string& path) { return "\"" + path + "\""; }

bool CustomizeFolderFits(const std::string& path) {
    // The quoted form is checked because that is what gets written, so its two quotes count toward
    // the limit.
    return Configuration::fits_line(folder_key, QuotedFolder(path));
}

StoredSaveFolder ReadSaveFolder(Configuration& settings) {
    return {save_folder_named(settings.value(choice_key)),
            CustomizeFolderText(settings.value(folder_key))};
}

void WriteSaveFolder(Configuration& settings, const SaveFolder& folder) {
    settings.value(choice_key) = std::string(save_folder_word(folder.choice));
    std::string& stored = settings.value(folder_key);
    // Comparison is on bare paths, so a stored C:\out without quotes matches the path C:\out and
    // is not requoted.
    if (CustomizeFolderText(stored) != folder.path) stored = QuotedFolder(folder.path);
}

void StoreSaveFolder(Configuration& settings, const SaveFolder& folder) {
    WriteSaveFolder(settings, folder);
    settings.save_keys({choice_key, folder_key});
}
