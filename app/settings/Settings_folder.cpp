#include "Settings_folder.h"

#include <cstdlib>
#include <system_error>

namespace fs = std::filesystem;

namespace {

constexpr const char* SettingsFileName = "default.gks";

// An XDG base folder: the variable's value when it is an absolute path, else $HOME/fallback.
fs::path BaseFolder(const char* variable, const char* fallback) {
    const char* value = std::getenv(variable);
    if (value && *value == '/') return value;
    const char* home = std::getenv("HOME");
    return fs::path(home ? home : "") / fallback;
}

}  // namespace

fs::path SettingsFolder() { return BaseFolder("XDG_CONFIG_HOME", ".config") / "gravelkin"; }

void MoveEarlierSettingsFile() {
    std::error_code error;
    if (!fs::equivalent(fs::current_path(error), SettingsFolder(), error) || error) return;
    const fs::path target = SettingsFolder() / SettingsFileName;
    const fs::path earlier = BaseFolder("XDG_DATA_HOME", ".local/share") / "gravelkin" / SettingsFileName;
    if (fs::exists(fs::symlink_status(target, error)) || !fs::is_regular_file(fs::symlink_status(earlier, error)))
        return;
    fs::rename(earlier, target, error);
    if (!error) return;
    // Another file system: copy, and remove the earlier file only once the copy is whole.
    if (fs::copy_file(earlier, target, error) && !error) fs::remove(earlier, error);
}
