// The documents folder as the desktop names it.
#include <gtest/gtest.h>

#include <filesystem>

#include "Dir_get.h"
#include "test_dispose_support.h"

using namespace dispose_test;

namespace {

// One row: what user-dirs.dirs holds, or no file at all; the folders made below a fresh home; and
// the expected path after the home folder.
struct documents_case {
    const char* title;
    std::optional<std::string> user_dirs;  // content of user-dirs.dirs, nullopt: no file
    std::vector<std::string> folders;      // made below the home folder
    std::string expected;                  // below the home folder; "" = no documents folder
};

// The rows cover $HOME and ${HOME}, leading spaces and comment lines, and escaped quotes. In the
// first row the configured folder wins over an existing Documents. When the configured folder is
// missing, Documents is used. When nothing is configured and there is no Documents, or only other
// keys are set, the result is empty.
std::vector<documents_case> documents_cases() {
    return {
        {"configured_below_home", "XDG_DOCUMENTS_DIR=\"$HOME/Papers\"\n", {"Papers", "Documents"},
         "/Papers"},
        {"configured_with_braces_and_comments",
         "# written by xdg-user-dirs-update\n  XDG_DESKTOP_DIR=\"$HOME/Desktop\"\n"
         "XDG_DOCUMENTS_DIR=\"${HOME}/My Papers\"\n",
         {"My Papers"}, "/My Papers"},
        {"configured_escaped_quote", "XDG_DOCUMENTS_DIR=\"$HOME/say \\\"hi\\\"\"\n",
         {"say \"hi\""}, "/say \"hi\""},
        {"configured_folder_missing_falls_back", "XDG_DOCUMENTS_DIR=\"$HOME/Gone\"\n",
         {"Documents"}, "/Documents"},
        {"no_configuration_uses_Documents", std::nullopt, {"Documents"}, "/Documents"},
        {"no_configuration_and_no_Documents", std::nullopt, {}, ""},
        {"other_keys_only", "XDG_MUSIC_DIR=\"$HOME/Music\"\n", {"Music"}, ""},
    };
}

class DocumentsFolder : public ::testing::TestWithParam<documents_case> {};

// Each run points HOME at a new temporary folder and XDG_CONFIG_HOME at its config subfolder, so
// only the row's own files are read.
TEST_P(DocumentsFolder, found_as_configured) {
    const documents_case& test = GetParam();
    temp_folder home;
    const scoped_env home_env("HOME", home.path());
    const scoped_env config_env("XDG_CONFIG_HOME", home / "config");
    for (const std::string& folder : test.folders)
        std::filesystem::create_directories(home / folder);
    if (test.user_dirs) write_file(home / "config/user-dirs.dirs", *test.user_dirs);

    // An empty expected path means GetFolder must return an empty string; otherwise it returns the
    // home path with the row's suffix.
    EXPECT_EQ(GetFolder(5), test.expected.empty() ? "" : home.path() + test.expected);
}

INSTANTIATE_TEST_SUITE_P(table, DocumentsFolder, ::testing::ValuesIn(documents_cases()),
                         [](const auto& info) { return std::string(info.param.title); });

TEST(DocumentsFolder, config_home_defaults_to_dot_config) {
    temp_folder home;
    const scoped_env home_env("HOME", home.path());
    const scoped_env config_env("XDG_CONFIG_HOME", "");  // empty counts as unset
    std::filesystem::create_directories(home / "Texts");
    // The file exists only under .config, so getting Texts shows that this default was read.
    write_file(home / ".config/user-dirs.dirs", "XDG_DOCUMENTS_DIR=\"$HOME/Texts\"\n");
    EXPECT_EQ(GetFolder(5), home / "Texts");
}

TEST(DocumentsFolder, absolute_configured_path) {
    temp_folder home, elsewhere;
    const scoped_env home_env("HOME", home.path());
    const scoped_env config_env("XDG_CONFIG_HOME", home / "config");
    // The configured path lies outside the home folder and ends in "/". The result comes back
    // without the slash and without the home prefix.
    write_file(home / "config/user-dirs.dirs", "XDG_DOCUMENTS_DIR=\"" + elsewhere.path() + "/\"\n");
    EXPECT_EQ(GetFolder(5), elsewhere.path());
}

TEST(DocumentsFolder, other_ids_have_no_folder) {
    temp_folder home;
    const scoped_env home_env("HOME", home.path());
    std::filesystem::create_directories(home / "Documents");
    // Even with a Documents folder present, ids 0 and -1 give an empty string while id 5 still
    // finds it.
    EXPECT_EQ(GetFolder(0), "");
    EXPECT_EQ(GetFolder(-1), "");
    EXPECT_EQ(GetFolder(5), home / "Documents");
}

}  // namespace
