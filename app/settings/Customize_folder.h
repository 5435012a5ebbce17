// The folder finished files go to with "Customize": the settings file stores it in double
// quotes, the engine wants the bare path.
#pragma once

#include <string>

inline std::string CustomizeFolderText(const std::string& value) {
    if (value.size() < 2) return {};
    if (value.front() == '"' && value.back() == '"') return value.substr(1, value.size() - 2);
    // A value someone wrote without its quotes is already the bare path.
    return value;
}
