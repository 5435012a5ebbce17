#include "cli_harness.h"

#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>

namespace fs = std::filesystem;

extern char** environ;

void CliTest::SetUp() {
    std::string pattern = (fs::temp_directory_path() / "gravelkin-cli-XXXXXX").string();
    ASSERT_NE(::mkdtemp(pattern.data()), nullptr);
    root = fs::canonical(pattern).string();
    home = root + "/home";
    work = root + "/work";
    fs::create_directories(home);
    fs::create_directories(work);
}

void CliTest::TearDown() {
    std::error_code ignored;
    fs::permissions(root, fs::perms::owner_all, fs::perm_options::add, ignored);
    fs::remove_all(root, ignored);
}

run_result CliTest::run(const std::vector<std::string>& args) {
    const std::string out_path = root + "/.stdout", err_path = root + "/.stderr";

    // The child's environment: ours without HOME and XDG_*, then the private ones.
    std::vector<std::string> variables;
    for (char** variable = environ; *variable; ++variable) {
        const std::string text = *variable;
        if (!text.starts_with("HOME=") && !text.starts_with("XDG_")) variables.push_back(text);
    }
    variables.push_back("HOME=" + home);
    variables.push_back("XDG_CONFIG_HOME=" + home + "/.config");
    variables.push_back("XDG_DATA_HOME=" + home + "/.local/share");
    variables.push_back("XDG_CACHE_HOME=" + home + "/.cache");
    for (const auto& [name, value] : environment) variables.push_back(name + "=" + value);

    std::vector<char*> envp, argv;
    for (auto& text : variables) envp.push_back(text.data());
    envp.push_back(nullptr);
    std::string program = GRAVELKIN_PROGRAM;
    std::vector<std::string> arguments = args;
    argv.push_back(program.data());
    for (auto& text : arguments) argv.push_back(text.data());
    argv.push_back(nullptr);

    const pid_t child = ::fork();
    if (child == 0) {
        const int out = ::open(out_path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        const int err = ::open(err_path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        if (out < 0 || err < 0 || ::dup2(out, 1) < 0 || ::dup2(err, 2) < 0 || ::chdir(work.c_str()) != 0)
            ::_exit(126);
        ::execve(program.c_str(), argv.data(), envp.data());
        ::_exit(127);
    }
    run_result result;
    if (child > 0 && while_running) while_running(child);
    int wait_status = 0;
    if (child > 0 && ::waitpid(child, &wait_status, 0) == child) {
        if (WIFEXITED(wait_status)) result.status = WEXITSTATUS(wait_status);
        if (WIFSIGNALED(wait_status)) result.signal = WTERMSIG(wait_status);
    }
    result.out = read_file(out_path);
    result.err = read_file(err_path);
    fs::remove(out_path);
    fs::remove(err_path);
    return result;
}

std::string CliTest::at(const std::string& path) const {
    return path.starts_with("/") ? path : work + "/" + path;
}

void CliTest::write_file(const std::string& path, const std::string& content) const {
    const fs::path full = at(path);
    fs::create_directories(full.parent_path());
    std::ofstream(full, std::ios::binary) << content;
}

std::string CliTest::read_file(const std::string& path) const {
    std::ifstream file(at(path), std::ios::binary);
    std::ostringstream content;
    content << file.rdbuf();
    return content.str();
}

bool CliTest::exists(const std::string& path) const { return fs::exists(at(path)); }

std::vector<std::string> CliTest::files_below(const std::string& folder) const {
    std::vector<std::string> found;
    std::error_code error;
    for (fs::recursive_directory_iterator entry(at(folder), error), end; !error && entry != end;
         entry.increment(error))
        if (entry->is_regular_file()) found.push_back(fs::relative(entry->path(), at(folder)).string());
    std::sort(found.begin(), found.end());
    return found;
}
