// Where the user's folders lie: the home folder, and the documents folder as the desktop's
// user-dirs.dirs names it.
#include "Dir_get.h"
#include "base/user_folders.h"

#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <vector>

namespace {

constexpr int16_t documents_folder_id = 5;

// An empty path is never a folder, so the "" the helpers return for "none" cannot pass. stat
// follows links, so a link to a folder counts.
bool is_folder(const std::string& path) {
    struct stat status {};
    return !path.empty() && ::stat(path.c_str(), &status) == 0 && S_ISDIR(status.st_mode);
}

// A lone "/" is kept: "/home/u//" gives "/home/u", while "/" stays "/".
std::string without_trailing_slashes(std::string path) {
    while (path.size() > 1 && path.back() == '/') path.pop_back();
    return path;
}

std::string home_folder() {
    const char* home = std::getenv("HOME");
    // A set, non-empty $HOME wins over the password database.
    if (home && *home) return without_trailing_slashes(home);
    std::vector<char> scratch(16384);
    passwd entry {};
    passwd* found = nullptr;
    // The 16384-byte scratch holds the entry's strings. If getpwuid_r fails (for example when they
    // do not fit), the result is "".
    if (::getpwuid_r(::getuid(), &entry, scratch.data(), scratch.size(), &found) == 0 && found &&
        found->pw_dir)
        return without_trailing_slashes(found->pw_dir);
    return std::string();
}

// The value of a line such as  XDG_DOCUMENTS_DIR="$HOME/Documents" : the quoted text with
// its backslash escapes undone and a leading $HOME replaced by the home folder.
std::string documents_value(const std::string& line, const std::string& home) {
    const std::string key = "XDG_DOCUMENTS_DIR";
    const size_t start = line.find_first_not_of(" \t");
    // The key must open the line after blanks. Since the next non-blank must be "=", a longer name
    // such as XDG_DOCUMENTS_DIRS is refused.
    if (start == std::string::npos || line.compare(start, key.size(), key) != 0) return "";
    size_t at = line.find_first_not_of(" \t", start + key.size());
    if (at == std::string::npos || line[at] != '=') return "";
    at = line.find_first_not_of(" \t", at + 1);
    if (at == std::string::npos || line[at] != '"') return "";
    std::string value;
    // Reads up to the closing quote, or to the line's end when there is none. A backslash makes
    // the next character literal, but a backslash at the very end is kept.
    for (++at; at < line.size() && line[at] != '"'; ++at) {
        if (line[at] == '\\' && at + 1 < line.size()) ++at;
        value += line[at];
    }
    for (const std::string home_word : {"${HOME}", "$HOME"}) {
        // "$HOME" counts only when followed by "/" or the end, so "$HOMEX" is not replaced. With
        // home "/home/u", "$HOME/Docs" gives "/home/u/Docs".
        const bool names_home = value.compare(0, home_word.size(), home_word) == 0 &&
                                (value.size() == home_word.size() || value[home_word.size()] == '/');
        if (names_home) {
            if (home.empty()) return "";
            return without_trailing_slashes(home + value.substr(home_word.size()));
        }
    }
    // Only absolute paths are meaningful besides $HOME-relative ones.
    return !value.empty() && value.front() == '/' ? without_trailing_slashes(value) : "";
}

// XDG_DOCUMENTS_DIR from the user's user-dirs.dirs, or "" when it is not set there.
std::string documents_from_user_dirs(const std::string& home) {
    const char* config_home = std::getenv("XDG_CONFIG_HOME");
    // XDG_CONFIG_HOME is used only when absolute; otherwise the path is $HOME/.config, or none
    // without a home.
    std::string config = config_home && *config_home == '/' ? std::string(config_home)
                                                            : home.empty() ? "" : home + "/.config";
    if (config.empty()) return "";
    // A file that cannot be opened yields no lines, and so "".
    std::ifstream file(config + "/user-dirs.dirs");
    std::string line, found;
    while (std::getline(file, line)) {
        const std::string value = documents_value(line, home);
        if (!value.empty()) found = value;  // like the shell, the last assignment counts
    }
    return found;
}

}  // namespace

std::string GetFolder(int16_t id) {
    // Only the documents id is known; every other id gives "".
    if (id != documents_folder_id) return "";
    const std::string home = home_folder();
    const std::string configured = documents_from_user_dirs(home);
    // The configured folder is used only if it exists; otherwise $HOME/Documents is tried.
    if (is_folder(configured)) return configured;
    if (!home.empty() && is_folder(home + "/Documents")) return home + "/Documents";
    return "";
}

std::string MakeDocumentsFolder() {
    const std::string existing = GetFolder(documents_folder_id);
    if (!existing.empty()) return existing;
    const std::string home = home_folder();
    std::string wanted = documents_from_user_dirs(home);
    if (wanted.empty() && !home.empty()) wanted = home + "/Documents";
    if (wanted.empty()) return "";
    std::error_code ignored;
    // Parents are created too. Errors are ignored because the is_folder check after it decides the
    // result.
    std::filesystem::create_directories(wanted, ignored);
    return is_folder(wanted) ? wanted : "";
}

std::string DefaultOutputFolder() {
    const std::string documents = GetFolder(documents_folder_id);
    // Only the path is formed; the Gravelkin folder itself may not exist yet.
    return documents.empty() ? "" : documents + "/Gravelkin";
}
