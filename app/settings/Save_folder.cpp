// The save folder's words and the settings file's quoted folder.
#include "Save_folder.h"

#include "Config_template.h"

namespace {

constexpr const char* choice_key = "SaveFolder";
constexpr const char* folder_key = "CustomizeFolder";

struct SaveFolderName {
    save_folder_choice choice;
    std::string_view word;
};

constexpr SaveFolderName save_folder_names[] = {
    {save_folder_choice::documents, "Default"},
    {save_folder_choice::overwrite, "Overwrite"},
    {save_folder_choice::customize, "Customize"},
};

}  // namespace

std::string_view SaveFolderWord(save_folder_choice choice) {
    for (const SaveFolderName& name : save_folder_names)
        if (name.choice == choice) return name.word;
    return {};
}

std::optional<save_folder_choice> SaveFolderNamed(std::string_view word) {
    for (const SaveFolderName& name : save_folder_names)
        if (name.word == word) return name.choice;
    return std::nullopt;
}

std::string CustomizeFolderText(const std::string& value) {
    if (value.size() < 2) return {};
    if (value.front() == '"' && value.back() == '"') return value.substr(1, value.size() - 2);
    // A value someone wrote without its quotes is already the bare path.
    return value;
}

std::string QuotedFolder(const std::string& path) { return "\"" + path + "\""; }

bool CustomizeFolderFits(const std::string& path) {
    return Configuration::fits_line(folder_key, QuotedFolder(path));
}

StoredSaveFolder ReadSaveFolder(Configuration& settings) {
    return {SaveFolderNamed(settings.value(choice_key)),
            CustomizeFolderText(settings.value(folder_key))};
}

void WriteSaveFolder(Configuration& settings, const SaveFolder& folder) {
    settings.value(choice_key) = std::string(SaveFolderWord(folder.choice));
    std::string& stored = settings.value(folder_key);
    if (CustomizeFolderText(stored) != folder.path) stored = QuotedFolder(folder.path);
}

void StoreSaveFolder(Configuration& settings, const SaveFolder& folder) {
    WriteSaveFolder(settings, folder);
    settings.save_keys({choice_key, folder_key});
}
