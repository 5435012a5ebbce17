// Runs the built gravelkin on a private temporary tree, with HOME and the XDG folders
// pointed into it, and captures what it prints.
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

// The paths of gravelkin's report lines, in the order printed (range lines skipped).
std::vector<std::string> reported_paths(const std::string& out);

struct run_result {
    int status = -1;  // exit status, or -1 when the program did not exit normally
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
    // Extra environment for the program run (name, value), set after the defaults.
    std::vector<std::pair<std::string, std::string>> environment;
    // A command the program is started through (such as one that changes the user), with
    // its arguments; empty: the program is started directly.
    std::vector<std::string> run_through;
};
