/*
 * Implements the CliTest fixture. SetUp makes a private temporary tree with home and work folders,
 * and TearDown removes it. Each run forks and executes the program with a rewritten environment.
 * The child's standard input is a file or a pseudo-terminal, its standard output a file or that
 * terminal, and its errors a file. The parent then collects the exit status and peak memory, reads
 * the outputs back and deletes the scratch files. All helpers build on root and work, so SetUp
 * must come first.
 */
#include "cli_harness.h"

#include <fcntl.h>
#include <malloc.h>
#include <poll.h>
#include <sys/resource.h>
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

namespace {

// A pseudo-terminal whose other end the program gets as standard input or output.
struct terminal_pair {
    int controller = -1;
    std::string device;

    terminal_pair() {
        controller = ::posix_openpt(O_RDWR | O_NOCTTY);
        // If any step fails, device stays empty, the child's open of it fails, and the child exits
        // with 126.
        if (controller < 0 || ::grantpt(controller) != 0 || ::unlockpt(controller) != 0) return;
        device = ::ptsname(controller);
    }
    ~terminal_pair() {
        if (controller >= 0) ::close(controller);
    }
    // What the program wrote to the terminal, line ends as it gave them.
    std::string drain() const {
        std::string text;
        char chunk[4096];
        pollfd ready{controller, POLLIN, 0};
        // A zero timeout reads only what is already buffered and never blocks. run calls this only
        // after the child has been reaped.
        while (::poll(&ready, 1, 0) > 0 && (ready.revents & POLLIN)) {
            const ssize_t got = ::read(controller, chunk, sizeof chunk);
            if (got <= 0) break;
            text.append(chunk, static_cast<size_t>(got));
        }
        std::string plain;
        // A terminal's default output processing writes each LF as CR LF. Only a CR directly
        // before an LF is dropped, so a lone CR the program wrote is kept.
        for (size_t k = 0; k < text.size(); ++k)
            if (!(text[k] == '\r' && k + 1 < text.size() && text[k + 1] == '\n')) plain += text[k];
        return plain;
    }
};

}  // namespace


void CliTest::SetUp() {
    std::string pattern = (fs::temp_directory_path() / "gravelkin-cli-XXXXXX").string();
    // mkdtemp fills in the XXXXXX inside pattern itself, so pattern then names the created folder.
    ASSERT_NE(::mkdtemp(pattern.data()), nullptr);
    // Resolving links here lets root match the real paths the program sees and prints.
    root = fs::canonical(pattern).string();
    home = root + "/home";
    work = root + "/work";
    fs::create_directories(home);
    fs::create_directories(work);
}

void CliTest::TearDown() {
    std::error_code ignored;
    // remove_all cannot empty a folder it may not read or write, so owner rights on root are added
    // back first. Errors are ignored so teardown never throws.
    fs::permissions(root, fs::perms::owner_all, fs::perm_options::add, ignored);
    fs::remove_all(root, ignored);
}

run_result CliTest::run(const std::vector<std::string>& args, const run_setup& setup) {
    const std::string out_path = root + "/.stdout", err_path = root + "/.stderr", in_path = root + "/.stdin";
    // at leaves this absolute path unchanged, so the input goes under root, not work.
    if (setup.input) write_file(in_path, *setup.input);
    const terminal_pair terminal;

    // The child's environment: ours without HOME, XDG_*, NO_COLOR (a caller's wish that
    // would change what the colour tests see) and the names the test sets, then the test's
    // own and the private ones (of two equal names the first one counts).
    const auto set_by_test = [&](const std::string& text) {
        return std::any_of(environment.begin(), environment.end(),
                           [&](const auto& variable) { return text.starts_with(variable.first + "="); });
    };
    std::vector<std::string> variables;
    for (char** variable = environ; *variable; ++variable) {
        const std::string text = *variable;
        // An inherited variable that the test also sets is dropped, so only the test's value
        // reaches the child.
        if (!text.starts_with("HOME=") && !text.starts_with("XDG_") && !text.starts_with("NO_COLOR=") &&
            !set_by_test(text))
            variables.push_back(text);
    }
    for (const auto& [name, value] : environment) variables.push_back(name + "=" + value);
    variables.push_back("HOME=" + home);
    variables.push_back("XDG_CONFIG_HOME=" + home + "/.config");
    variables.push_back("XDG_DATA_HOME=" + home + "/.local/share");
    variables.push_back("XDG_CACHE_HOME=" + home + "/.cache");
    variables.push_back("XDG_STATE_HOME=" + home + "/.local/state");

    std::vector<char*> envp, argv;
    // envp and argv point into variables and arguments. Neither vector changes size afterwards, so
    // the pointers stay valid through execve.
    for (auto& text : variables) envp.push_back(text.data());
    envp.push_back(nullptr);
    std::vector<std::string> arguments = run_through;
    arguments.push_back(GRAVELKIN_PROGRAM);
    arguments.insert(arguments.end(), args.begin(), args.end());
    for (auto& text : arguments) argv.push_back(text.data());
    argv.push_back(nullptr);
    // execve does not search PATH, so the first element of run_through, when set, must be a path.
    // An example is /bin/sh followed by its arguments, then the program and args.
    const std::string program = arguments.front();

    // A forked child starts out with this process's resident pages, and its peak counts
    // them: what earlier runs' large outputs left on the heap goes back first.
    ::malloc_trim(0);
    const pid_t child = ::fork();
    if (child == 0) {
        const int in = setup.input ? ::open(in_path.c_str(), O_RDONLY) : ::open(terminal.device.c_str(), O_RDWR);
        const int out = setup.output_terminal ? ::open(terminal.device.c_str(), O_RDWR)
                                              : ::open(out_path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        const int err = ::open(err_path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        // Status 126 marks a failed setup and 127 a failed execve, so the test can tell these
        // apart from the program's own codes.
        if (in < 0 || out < 0 || err < 0 || ::dup2(in, 0) < 0 || ::dup2(out, 1) < 0 || ::dup2(err, 2) < 0 ||
            ::chdir(work.c_str()) != 0)
            ::_exit(126);
        // Soft and hard limits are equal, so the program cannot raise its own. For example, 262144
        // KiB gives 256 MiB.
        const rlimit address_limit{static_cast<rlim_t>(setup.address_limit_kib) * 1024,
                                   static_cast<rlim_t>(setup.address_limit_kib) * 1024};
        if (setup.address_limit_kib && ::setrlimit(RLIMIT_AS, &address_limit) != 0) ::_exit(126);
        ::execve(program.c_str(), argv.data(), envp.data());
        ::_exit(127);
    }
    run_result result;
    // The callback runs before wait4, while the child may still be running. If it blocks, the wait
    // is delayed.
    if (child > 0 && while_running) while_running(child);
    int wait_status = 0;
    rusage usage{};
    // If fork or wait4 fails, status stays -1, signal 0, and usage all zero.
    if (child > 0 && ::wait4(child, &wait_status, 0, &usage) == child) {
        if (WIFEXITED(wait_status)) result.status = WEXITSTATUS(wait_status);
        if (WIFSIGNALED(wait_status)) result.signal = WTERMSIG(wait_status);
    }
    // On Linux, ru_maxrss from wait4 is the child's peak resident size in KiB.
    result.peak_kib = usage.ru_maxrss;
    result.out = setup.output_terminal ? terminal.drain() : read_file(out_path);
    result.err = read_file(err_path);
    fs::remove(out_path);
    fs::remove(err_path);
    fs::remove(in_path);
    return result;
}

std::string CliTest::at(const std::string& path) const {
    return path.starts_with("/") ? path : work + "/" + path;
}

void CliTest::write_file(const std::string& path, const std::string& content) const {
    const fs::path full = at(path);
    // Parent folders are created here; write_repeated does not create them.
    fs::create_directories(full.parent_path());
    std::ofstream(full, std::ios::binary) << content;
}

void CliTest::write_repeated(const std::string& path, const std::string& piece, size_t times) const {
    std::ofstream file(at(path), std::ios::binary);
    for (size_t k = 0; k < times; ++k) file << piece;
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
    // An error, such as a missing folder, ends the walk silently and returns what was found so
    // far.
    for (fs::recursive_directory_iterator entry(at(folder), error), end; !error && entry != end;
         entry.increment(error))
        if (entry->is_regular_file()) found.push_back(fs::relative(entry->path(), at(folder)).string());
    std::sort(found.begin(), found.end());
    return found;
}

std::vector<std::string> reported_paths(const std::string& out) {
    std::vector<std::string> paths;
    std::istringstream lines(out);
    for (std::string line; std::getline(lines, line);) {
        if (line.empty() || line[0] == '\t') continue;
        // The path is the second tab-separated field: "Done\tf.txt\t/abs" gives "f.txt". In a line
        // with no tab, npos + 1 wraps to 0 and the whole line is taken.
        const size_t first = line.find('\t') + 1;
        paths.push_back(line.substr(first, line.find('\t', first) - first));
    }
    return paths;
}

std::string repeated(const std::string& piece, size_t times) {
    std::string content;
    // Reserving once avoids growing the string again and again for large totals.
    content.reserve(piece.size() * times);
    for (size_t k = 0; k < times; ++k) content += piece;
    return content;
}
