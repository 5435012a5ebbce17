// Where finished files go: the folder the settings dialog holds in force, and the one
// place that reads it from and writes it to the settings file, whose text alone keeps
// the folder in double quotes.
#pragma once

#include <optional>
#include <string>

#include "save_folder_choice.h"

class Configuration;

struct SaveFolder {
    save_folder_choice choice = save_folder_choice::documents;
    // The chosen folder for Customize, without quotes; kept while another choice is in force.
    std::string path = ".";

    // Customize with a folder actually chosen ("." stands for none yet).
    bool HasCustomFolder() const { return path != "."; }
    bool operator==(const SaveFolder&) const = default;
};

// The bare path inside a "CustomizeFolder" value: outer double quotes stripped; a value
// written without them is the path itself; a value shorter than two characters is none.
std::string CustomizeFolderText(const std::string& value);

// The folder's path as the settings file holds it.
std::string QuotedFolder(const std::string& path);

// Whether `path` fits in the settings file (one line, short enough to be read again).
bool CustomizeFolderFits(const std::string& path);

// The settings file's choice: its word when known, and the stored folder.
struct StoredSaveFolder {
    std::optional<save_folder_choice> choice;
    std::string path;
};
StoredSaveFolder ReadSaveFolder(Configuration& settings);

// Writes `folder` into the settings table (the file is saved by the caller). The stored
// folder's text is left as it is while it names the same path, so a file written by
// hand keeps its spelling.
void WriteSaveFolder(Configuration& settings, const SaveFolder& folder);

// Writes `folder` into the settings table and saves those two keys alone: the dialog's
// other choices reach the file only by Save Default Config.
void StoreSaveFolder(Configuration& settings, const SaveFolder& folder);
