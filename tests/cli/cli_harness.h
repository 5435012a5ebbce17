// Runs the built gravelkin on a private temporary tree, with HOME and the XDG folders
// pointed into it, and captures what it prints.
#pragma once

#include <gtest/gtest.h>

#include <sys/types.h>

#include <functional>
#include <string>
#include <utility>
#include <vector>

struct run_result {
    int status = -1;  // exit status, or -1 when the program did not exit normally
    int signal = 0;   // the signal that ended it, when one did
    std::string out;
    std::string err;
};

class CliTest : public ::testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;

    // Runs gravelkin with `args` in the folder `work`.
    run_result run(const std::vector<std::string>& args);

    // Paths below `work` (relative ones) or absolute paths.
    std::string at(const std::string& path) const;
    void write_file(const std::string& path, const std::string& content) const;
    std::string read_file(const std::string& path) const;
    bool exists(const std::string& path) const;
    // Every regular file below `folder`, as paths relative to it, sorted.
    std::vector<std::string> files_below(const std::string& folder) const;

    std::string root;  // the temporary tree, resolved (no links in it)
    std::string home;  // HOME of the program run
    std::string work;  // its working folder, where the test's input files go
    // Called with the program's process id while it runs (to signal it, say).
    std::function<void(pid_t)> while_running;
    // Extra environment for the program run (name, value), set after the defaults.
    std::vector<std::pair<std::string, std::string>> environment;
};
