// Runs the built gravelkin on a private temporary tree, with HOME and the XDG folders
// pointed into it, and captures what it prints.
#pragma once

#include <gtest/gtest.h>

#include <optional>
#include <sys/types.h>

#include <functional>
#include <string>
#include <utility>
#include <vector>

// `piece` `times` times over: a large file's content.
std::string repeated(const std::string& piece, size_t times);

// The paths of gravelkin's report lines, in the order printed (range lines skipped).
std::vector<std::string> reported_paths(const std::string& out);

struct run_result {
    int status = -1;  // exit status, or -1 when the program did not exit normally
    int signal = 0;   // the signal that ended it, when one did
    std::string out;
    std::string err;
    long peak_kib = 0;  // the program's peak resident memory
};

// How a run is wired. By default standard input is a terminal (as when a person types the
// command) and standard output a file.
struct run_setup {
    std::optional<std::string> input;  // standard input is a file with these bytes instead
    bool output_terminal = false;      // standard output is a terminal (read back as `out`)
    long address_limit_kib = 0;        // ulimit -v for the program, when not 0
};

class CliTest : public ::testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;

    // Runs gravelkin with `args` in the folder `work`.
    run_result run(const std::vector<std::string>& args, const run_setup& setup = {});

    // Paths below `work` (relative ones) or absolute paths.
    std::string at(const std::string& path) const;
    void write_file(const std::string& path, const std::string& content) const;
    // A file of `piece` `times` times over, written a piece at a time: the test itself
    // stays small, so that the peak memory of a program it starts is the program's own.
    void write_repeated(const std::string& path, const std::string& piece, size_t times) const;
    std::string read_file(const std::string& path) const;
    bool exists(const std::string& path) const;
    // Every regular file below `folder`, as paths relative to it, sorted.
    std::vector<std::string> files_below(const std::string& folder) const;

    std::string root;  // the temporary tree, resolved (no links in it)
    std::string home;  // HOME of the program run
    std::string work;  // its working folder, where the test's input files go
    // Called with the program's process id while it runs (to signal it, say).
    std::function<void(pid_t)> while_running;
    // Extra environment for the program run (name, value), taking precedence over the
    // private HOME and XDG folders.
    std::vector<std::pair<std::string, std::string>> environment;
    // A command the program is started through (such as one that changes the user), with
    // its arguments; empty: the program is started directly.
    std::vector<std::string> run_through;
};
