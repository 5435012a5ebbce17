/*
 * Runs the undo listing and the undo of one job against the journal folder, starts the journal for
 * an in-place run, and renders a command line as shell text. Both commands first ask
 * undo_folder_problem about the folder and stop with status 2 if it names one. Listing prints a
 * tab-separated line for each job whose record reads; undoing restores the named job, or the last
 * one, printing each file as its outcome arrives. A command returns status 0 only when nothing
 * went wrong along the way.
 */
#include "undo_command.h"

#include <cstdio>

#include "path_text.h"
#include "Undo_journal.h"
#include "Undo_restore.h"

namespace {

constexpr int exit_done = 0, exit_trouble = 2;

void complain(const std::string& message) { std::fprintf(stderr, "gravelkin: %s\n", message.c_str()); }

// Left bare only when it is not empty and every byte is in the set below; otherwise it is wrapped
// in single quotes, so an empty argument becomes '' and it's becomes 'it'\''s'.
std::string shell_quoted(const std::string& arg) {
    bool plain = !arg.empty();
    for (const char c : arg) {
        const bool safe = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') ||
                          std::string_view("_-./:=@%+,").find(c) != std::string_view::npos;
        plain = plain && safe;
    }
    if (plain) return arg;
    std::string quoted = "'";
    for (const char c : arg) quoted += c == '\'' ? std::string("'\\''") : std::string(1, c);
    return quoted + "'";
}

std::string files_text(size_t count) { return std::to_string(count) + (count == 1 ? " file" : " files"); }

// Why the journals cannot be trusted, told on standard error; false then.
bool undo_folder_trusted(const std::string& root) {
    // An empty problem text means the folder can be used.
    const std::string problem = undo_folder_problem(root);
    if (!problem.empty()) complain("journals refused: " + problem);
    return problem.empty();
}

int list_jobs(const cli_request& request) {
    const std::string root = undo_root();
    if (!undo_folder_trusted(root)) return exit_trouble;
    size_t listed = 0;
    bool trouble = false;
    // A record that fails to read for any reason but "no manifest" sets trouble, yet the listing
    // goes on with the other jobs.
    for (const std::string& id : undo_job_ids(root)) {
        std::string error;
        const auto record = read_undo_record(root + "/" + id, error);
        if (!record) {
            // A folder left by a removal cut short is no job; anything else is told.
            if (error != "no manifest") {
                complain("job " + id + ": " + error);
                trouble = true;
            }
            continue;
        }
        // Fields: id, date, file count and escaped command, then the undone date when the job was
        // undone.
        std::string line = id + "\t" + record->date + "\t" + files_text(record->replaced_count()) + "\t" +
                           escaped_text(record->command);
        if (!record->undone_date.empty()) line += "\t(undone " + record->undone_date + ")";
        std::printf("%s\n", line.c_str());
        ++listed;
    }
    // "Nothing to undo" is said only when no job was listed, none failed to read and the run is
    // not quiet.
    if (listed == 0 && !trouble && !request.quiet) complain("no in-place job to undo (journals: " + root + ")");
    // A failed flush of standard output also gives status 2.
    return std::fflush(stdout) == 0 && !trouble ? exit_done : exit_trouble;
}

int undo_job(const cli_request& request) {
    const std::string root = undo_root();
    if (!undo_folder_trusted(root)) return exit_trouble;
    // An empty job id means the last job; an empty result from last_undo_job means there is none.
    const std::string id = request.undo_job.empty() ? last_undo_job(root) : request.undo_job;
    if (id.empty()) {
        complain("no in-place job to undo (journals: " + root + ")");
        return exit_trouble;
    }
    size_t restored = 0, left = 0;
    // Called once for each file; each line is flushed at once, so the output follows the restore
    // as it goes.
    const restore_report report = restore_job(root, id, request.allowances, [&](const restore_outcome& file) {
        if (file.restored) {
            ++restored;
            std::printf("Restored\t%s\n", escaped_text(file.path).c_str());
        } else {
            ++left;
            std::printf("FAIL\t%s\t%s\n", escaped_text(file.path).c_str(), escaped_text(file.reason).c_str());
        }
        std::fflush(stdout);
    });
    // A job undone already gets its own message with the date it was undone.
    if (report.error_code == restore_error::already_undone) {
        complain("job " + id + " was undone already (" + report.job.undone_date + ")");
        return exit_trouble;
    }
    if (!report.error.empty()) {
        complain("cannot undo job " + id + ": " + report.error);
        return exit_trouble;
    }
    if (!request.quiet) {
        std::string line = "job " + id + ": " + std::to_string(restored) + " restored, " + std::to_string(left) +
                           " not restored";
        if (!report.job.undone_date.empty()) line += " (undone before, " + report.job.undone_date + ")";
        complain(line);
    }
    // Any file that was not restored gives status 2, even when the job reported no error.
    return left == 0 ? exit_done : exit_trouble;
}

}  // namespace

std::string command_text(const std::vector<std::string>& args) {
    std::string text = "gravelkin";
    for (const auto& arg : args) text += " " + shell_quoted(arg);
    return text;
}

int run_undo_command(const cli_request& request) {
    return request.undo == cli_request::undo_action::list ? list_jobs(request) : undo_job(request);
}

std::shared_ptr<undo_journal> start_cli_journal(const cli_request& request, std::string& error) {
    auto journal = undo_journal::start(undo_root(), request.command_text, error);
    // The error is rewritten to name --no-backup as the way to go on; the null journal is still
    // returned.
    if (!journal) error = "cannot keep backups: " + error + " (--no-backup writes without them)";
    return journal;
}
