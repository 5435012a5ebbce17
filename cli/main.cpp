// gravelkin: the File Modifier's jobs from the command line.
#include <unistd.h>

#include <atomic>
#include <csignal>
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "command_line.h"
#include "folder_walk.h"
#include "job.h"
#include "progress.h"

namespace {

constexpr int exit_matched = 0, exit_no_match = 1, exit_trouble = 2;

// The job a Ctrl-C or SIGTERM stops, and the first such signal. The handler only stores to
// lock-free atomics; it is installed once for each signal (SA_RESETHAND), so a second one
// ends the program at once.
scan_job* stoppable_job = nullptr;
std::atomic<int> stop_signal{0};

void on_stop_signal(int number) {
    stop_signal.store(number);
    stoppable_job->request_stop();
}

void stop_on_signals(scan_job& job) {
    stoppable_job = &job;
    struct sigaction action {};
    action.sa_handler = on_stop_signal;
    action.sa_flags = SA_RESETHAND;
    sigemptyset(&action.sa_mask);
    sigaction(SIGINT, &action, nullptr);
    sigaction(SIGTERM, &action, nullptr);
}

void complain(const std::string& message) { std::fprintf(stderr, "gravelkin: %s\n", message.c_str()); }

// -o DIR is made absolute (the mirror tree must not move with the working folder) and
// created when missing.
bool prepare_out_folder(cli_request& request) {
    namespace fs = std::filesystem;
    std::error_code error;
    const fs::path folder = fs::absolute(request.customize_folder, error).lexically_normal();
    if (!error && !request.dry_run) fs::create_directories(folder, error);
    if (error) {
        complain("cannot create folder " + request.customize_folder + ": " + error.message());
        return false;
    }
    std::string text = folder.string();
    while (text.size() > 1 && text.back() == '/') text.pop_back();
    request.customize_folder = text;
    return true;
}

}  // namespace

int main(int argc, char** argv) {
    parsed_command parsed = parse_command_line(std::vector<std::string>(argv + 1, argv + argc));
    switch (parsed.what) {
    case parsed_command::action::help:
        std::fputs(usage_text(), stdout);
        return exit_matched;
    case parsed_command::action::version:
        std::printf("gravelkin %s\n", GRAVELKIN_VERSION);
        return exit_matched;
    case parsed_command::action::usage_error:
        complain(parsed.error);
        std::fputs("Try 'gravelkin --help' for more information.\n", stderr);
        return exit_trouble;
    case parsed_command::action::run:
        break;
    }

    cli_request& request = parsed.request;
    if (request.save_folder == "Customize" && !prepare_out_folder(request)) return exit_trouble;

    const auto inputs = collect_inputs(request.paths, complain);
    uint64_t total_bytes = 0;
    for (const auto& file : inputs) total_bytes += file.size;

    progress_display progress(!request.quiet && ::isatty(STDERR_FILENO), inputs.size(), total_bytes);
    scan_job& job = default_job();
    stop_on_signals(job);
    const job_summary summary = run_job(job, request, inputs, progress, [&](const file_report& report) {
        const std::string line = request.json ? format_json(report) : format_text(report);
        std::fwrite(line.data(), 1, line.size(), stdout);
    });
    if (std::fflush(stdout) != 0) return exit_trouble;

    if (const int number = stop_signal.load(); number != 0) {
        complain("stopped after " + std::to_string(summary.files_done) + " of " +
                 std::to_string(inputs.size()) + " files");
        return 128 + number;
    }

    if (summary.any_output_failed) return exit_trouble;
    return summary.any_matched ? exit_matched : exit_no_match;
}
