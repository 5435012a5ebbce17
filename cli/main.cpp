// gravelkin: the File Modifier's jobs from the command line.
#include <unistd.h>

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

    const walk_result walked = collect_inputs(request);
    const std::vector<input_file>& inputs = walked.files;
    uint64_t total_bytes = 0;
    for (const auto& file : inputs) total_bytes += file.size;

    progress_display progress(!request.quiet && ::isatty(STDERR_FILENO), inputs.size(), total_bytes);
    const job_summary summary = run_job(request, inputs, progress, [&](const file_report& report) {
        const std::string line = request.json ? format_json(report) : format_text(report);
        std::fwrite(line.data(), 1, line.size(), stdout);
    });
    if (std::fflush(stdout) != 0) return exit_trouble;

    // Folders that could not be read are named once the rest is done.
    for (const unreadable_folder& folder : walked.unreadable)
        complain("cannot read folder " + folder.shown + ": " + folder.reason);
    if (summary.any_output_failed || !walked.unreadable.empty()) return exit_trouble;
    return summary.any_matched ? exit_matched : exit_no_match;
}
