#include "walk/ignore_discovery.h"

#include <sys/stat.h>

#include <cctype>
#include <cstdlib>
#include <fstream>
#include <sstream>

namespace {

constexpr std::streamsize ignore_file_limit = 1 << 20;  // larger files are not read

std::string environment(const char* name) {
    const char* value = std::getenv(name);
    return value ? value : "";
}

// The text of a small regular file, or "" when it is missing, special or too large.
std::string file_text(const std::string& path) {
    struct stat info;
    if (::stat(path.c_str(), &info) != 0 || !S_ISREG(info.st_mode) || info.st_size > ignore_file_limit) return "";
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

bool exists(const std::string& path) {
    struct stat info;
    return ::lstat(path.c_str(), &info) == 0;
}

std::string parent_of(const std::string& folder) {
    const size_t slash = folder.rfind('/');
    return slash == 0 || slash == std::string::npos ? "/" : folder.substr(0, slash);
}

std::string joined(const std::string& folder, const std::string& name) {
    return folder == "/" ? "/" + name : folder + "/" + name;
}

std::string trimmed(const std::string& text) {
    const size_t first = text.find_first_not_of(" \t\r\n");
    if (first == std::string::npos) return "";
    return text.substr(first, text.find_last_not_of(" \t\r\n") - first + 1);
}

std::string lower(std::string text) {
    for (char& c : text) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return text;
}

// core.excludesFile as a git config file sets it, or "" when it does not. Quotes around
// the value go; "~/" stands for the home folder.
std::string excludes_setting(const std::string& config, const std::string& home) {
    std::istringstream lines(file_text(config));
    std::string line, section, found;
    while (std::getline(lines, line)) {
        line = trimmed(line);
        if (line.empty() || line[0] == '#' || line[0] == ';') continue;
        if (line[0] == '[') {
            section = lower(trimmed(line.substr(1, line.find(']') - 1)));
            continue;
        }
        const size_t equals = line.find('=');
        if (section != "core" || equals == std::string::npos) continue;
        if (lower(trimmed(line.substr(0, equals))) != "excludesfile") continue;
        std::string value = trimmed(line.substr(equals + 1));
        if (value.size() >= 2 && value.front() == '"' && value.back() == '"') value = value.substr(1, value.size() - 2);
        if (value.starts_with("~/")) value = home + value.substr(1);
        found = value;
    }
    return found;
}

// `path` taken from `folder` when it is relative.
std::string from_folder(const std::string& folder, const std::string& path) {
    return path.starts_with('/') ? path : joined(folder, path);
}

// The folder that holds a repository's info/exclude. A linked worktree or a submodule has
// a .git file ("gitdir: PATH") instead of a folder; a worktree's git folder names the
// shared one in its commondir file.
std::string common_git_folder(const std::string& root) {
    const std::string dot_git = joined(root, ".git");
    const std::string link = trimmed(file_text(dot_git));
    if (!link.starts_with("gitdir:")) return dot_git;
    const std::string git_folder = from_folder(root, trimmed(link.substr(7)));
    const std::string common = trimmed(file_text(joined(git_folder, "commondir")));
    return common.empty() ? git_folder : from_folder(git_folder, common);
}

bool is_folder(const std::string& path) {
    struct stat info;
    return ::stat(path.c_str(), &info) == 0 && S_ISDIR(info.st_mode);
}

ignore_rules rules_of(const std::string& path) {
    ignore_rules rules;
    rules.add_text(file_text(path));
    return rules;
}

}  // namespace

std::string global_excludes_file() {
    const std::string home = environment("HOME");
    std::string config_home = environment("XDG_CONFIG_HOME");
    if (config_home.empty() && !home.empty()) config_home = home + "/.config";
    std::string file;
    for (const std::string& config : {config_home + "/git/config", home + "/.gitconfig"})
        if (const std::string set = excludes_setting(config, home); !set.empty()) file = set;
    if (file.empty() && !config_home.empty()) file = config_home + "/git/ignore";
    return file;
}

std::vector<inherited_ignore> inherited_ignores(const std::string& folder) {
    // The repository's root: the nearest folder at or above this one that holds .git.
    std::string root = folder;
    while (!exists(joined(root, ".git"))) {
        if (root == "/") return {};
        root = parent_of(root);
    }
    const auto above = [&folder](const std::string& level) {
        return folder == level ? std::string() : folder.substr(level == "/" ? 1 : level.size() + 1) + "/";
    };
    std::vector<inherited_ignore> found;
    const auto add = [&found](std::string from, ignore_rules rules) {
        if (!rules.empty()) found.push_back({std::move(from), std::move(rules)});
    };
    add(above(root), rules_of(global_excludes_file()));
    // The walk reads a root's own .git/info/exclude where .git is a folder.
    const bool walk_reads_exclude = root == folder && is_folder(joined(root, ".git"));
    if (!walk_reads_exclude) add(above(root), rules_of(joined(common_git_folder(root), "info/exclude")));
    if (root == folder) return found;
    // Each folder from the root down to the walked folder's parent, outermost first.
    std::vector<std::string> levels;
    for (std::string level = parent_of(folder); ; level = parent_of(level)) {
        levels.push_back(level);
        if (level == root || level == "/") break;
    }
    for (auto level = levels.rbegin(); level != levels.rend(); ++level)
        add(above(*level), rules_of(joined(*level, ".gitignore")));
    return found;
}
