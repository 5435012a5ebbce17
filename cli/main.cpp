// gravelkin: the File Modifier's jobs from the command line.
#include <fcntl.h>
#include <malloc.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <atomic>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <unordered_set>
#include <vector>

#include "colour.h"
#include "command_line.h"
#include "file_row.h"
#include "folder_walk.h"
#include "job.h"
#include "path_text.h"
#include "progress.h"
#include "renames.h"
#include "report_printer.h"
#include "review_job.h"
#include "search_mode.h"
#include "stdin_spool.h"
#include "summary.h"
#include "undo_command.h"
#include "Undo_journal.h"

namespace {

constexpr int exit_matched = 0, exit_no_match = 1, exit_trouble = 2;
constexpr const char* stdin_name = "-";

// The job a Ctrl-C or SIGTERM stops, and the first such signal. The handler only stores to
// lock-free atomics; it is installed once for each signal (SA_RESETHAND), so a second one
// ends the program at once. A walk made before the job starts (for a diff) looks at
// stop_walk between entries.
std::atomic<scan_job*> stoppable_job{nullptr};
std::atomic<int> stop_signal{0};
std::atomic<bool> stop_walk{false};

void on_stop_signal(int number) {
    stop_signal.store(number);
    stop_walk.store(true);
    if (scan_job* job = stoppable_job.load()) job->request_stop();
}

// While it lives, Ctrl-C or SIGTERM stops `job`; a signal after it has gone (the job with
// it) is only noted.
class stop_on_signals {
public:
    explicit stop_on_signals(scan_job& job) {
        stoppable_job.store(&job);
        struct sigaction action {};
        action.sa_handler = on_stop_signal;
        action.sa_flags = SA_RESETHAND;
        sigemptyset(&action.sa_mask);
        sigaction(SIGINT, &action, nullptr);
        sigaction(SIGTERM, &action, nullptr);
    }
    ~stop_on_signals() { stoppable_job.store(nullptr); }
    stop_on_signals(const stop_on_signals&) = delete;
    stop_on_signals& operator=(const stop_on_signals&) = delete;
};
static_assert(std::atomic<scan_job*>::is_always_lock_free, "the signal handler loads the job");

void complain(const std::string& message) { std::fprintf(stderr, "gravelkin: %s\n", message.c_str()); }

int usage_error(const std::string& message) {
    complain(message);
    std::fputs("Try 'gravelkin --help' for more information.\n", stderr);
    return exit_trouble;
}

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

// Whether a PATH argument can be read; when not, the system's reason.
std::optional<std::string> unreadable_reason(const std::string& path) {
    struct stat info;
    if (::stat(path.c_str(), &info) != 0) return std::strerror(errno);
    if (S_ISDIR(info.st_mode)) return std::nullopt;  // the folder walk reports what it cannot read
    const int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) return std::strerror(errno);
    ::close(fd);
    return std::nullopt;
}

// The PATH arguments that can be read; each other one is reported and sets `trouble`.
std::vector<std::string> readable_paths(const std::vector<std::string>& paths, bool& trouble) {
    std::vector<std::string> readable;
    for (const auto& path : paths) {
        if (const auto reason = unreadable_reason(path)) {
            complain(escaped_text(path) + ": " + *reason);
            trouble = true;
        } else {
            readable.push_back(path);
        }
    }
    return readable;
}

// Standard input is the file when "-" is the PATH, or no PATH is given and standard input
// is not a terminal. Returns a usage error, or "".
std::string check_filter_mode(const cli_request& request, bool& filter) {
    const auto& paths = request.paths;
    const bool dash_given = std::find(paths.begin(), paths.end(), stdin_name) != paths.end();
    if (dash_given && paths.size() > 1) return "'-' (standard input) must be the only PATH";
    if (paths.empty() && ::isatty(STDIN_FILENO)) return "no PATH given";
    filter = paths.empty() || dash_given;
    if (filter && request.diff) return "--diff: needs PATH arguments (not standard input)";
    if (filter && request.rename) return "--rename: needs PATH arguments (not standard input)";
    if (!filter || request.dry_run || request.search) return "";
    if (request.save_folder != save_folder_choice::documents) return "-i and -o do not apply to standard input";
    if (request.json || request.files_with_matches)
        return "with standard input the result goes to standard output: --json and -l need --dry-run";
    return "";
}

// The current folder, resolved, or "" when it cannot be told.
std::string current_folder() {
    std::error_code error;
    const std::string folder = std::filesystem::canonical(".", error).string();
    return error ? std::string() : folder;
}

bool below(const std::string& path, const std::string& folder) {
    return !folder.empty() && (folder == "/" || path.starts_with(folder + "/"));
}

// The folder a diff's paths start from: the current folder when every input lies below it
// (so that git apply and patch -p1 work where the command ran), otherwise the deepest
// folder that holds them all (their paths are absolute).
std::string diff_folder(const std::vector<input_file>& inputs) {
    const std::string current = current_folder();
    if (std::all_of(inputs.begin(), inputs.end(), [&](const input_file& file) { return below(file.full, current); }))
        return current.empty() ? "/" : current;
    if (inputs.empty()) return "/";
    std::string common = inputs.front().full.substr(0, inputs.front().full.rfind('/'));
    for (const input_file& file : inputs) {
        while (!common.empty() && !file.full.starts_with(common + "/"))
            common.erase(common.rfind('/'));
    }
    return common.empty() ? "/" : common;
}

// A rename plan with conflicts stops the job before anything is written.
int refuse_renames(const job_renames& renames) {
    const std::vector<std::string> lines = renames.conflict_lines();
    complain("cannot rename: " + std::to_string(lines.size()) + (lines.size() == 1 ? " conflict" : " conflicts") +
             "; nothing written");
    for (const std::string& line : lines) std::fprintf(stderr, "  %s\n", line.c_str());
    return exit_trouble;
}

// After the contents: a diff shows every moved file that no content diff showed already;
// a job that writes renames, each step reported "Renamed OLD NEW". False on a failure.
bool do_renames(const job_renames& renames, const cli_request& request, bool writes, undo_journal* journal,
                const std::unordered_set<std::string>& matched, const std::function<void(const file_report&)>& print,
                size_t& renamed) {
    const auto renamed_report = [&renames](const std::string& from, const std::string& to) {
        file_report report;
        report.status = "Renamed";
        report.path = renames.shown(from);
        report.detail = renames.shown(to);
        return report;
    };
    if (request.diff) {
        const size_t root = request.diff_root == "/" ? 1 : request.diff_root.size() + 1;
        for (const auto& [from, to] : renames.moved()) {
            if (matched.count(from)) continue;
            file_report report = renamed_report(from, to);
            report.changes = rename_diff("", "", from.substr(root), to.substr(root));
            print(report);
            ++renamed;
        }
        return true;
    }
    if (!writes) return true;
    return run_renames(renames.plan(), journal, [&](const rename_step& step, const std::string& failure) {
        if (!failure.empty()) {
            complain(escaped_text(renames.shown(step.from)) + ": not renamed: " + failure);
            return;
        }
        print(renamed_report(step.from, step.to));
        ++renamed;
    });
}

// Where the job's files come from: standard input through its private copy (`spool`), a
// walk made whole first (for a diff), or a walk the search follows. Nothing when standard
// input could not be kept (said already).
std::optional<input_source> job_inputs(cli_request& request, bool filter, bool show_progress,
                                       std::optional<stdin_spool>& spool, std::optional<job_renames>& renames,
                                       bool& trouble) {
    if (filter) {
        spool.emplace();
        if (const auto error = spool->fill(); !error.empty()) {
            complain(error);
            return std::nullopt;
        }
        walk_result standard_input;
        standard_input.files.push_back({stdin_name, spool->path(), spool->size()});
        // The result goes to an unnamed file beside the private copy as it is made.
        if (!request.dry_run && !request.search) {
            request.filter_output = spool->output();
            if (!request.filter_output) {
                complain("cannot make a temporary file: " + std::string(std::strerror(errno)));
                return std::nullopt;
            }
        }
        return listed_inputs(std::move(standard_input));
    }
    request.paths = readable_paths(request.paths, trouble);
    if (request.diff || request.rename) {
        // A diff names each file below the folder that holds them all, and renames are
        // planned and checked before anything is written: the whole list is walked first.
        walk_hooks stoppable;
        stoppable.stop = &stop_walk;
        walk_result walked = collect_inputs(request, show_progress, stoppable);
        request.diff_root = diff_folder(walked.files);
        if (request.rename) {
            renames.emplace(request, walked.files);
            if (!renames->plan().conflicts.empty()) {
                refuse_renames(*renames);
                return std::nullopt;
            }
            request.renames = &*renames;
        }
        return listed_inputs(std::move(walked));
    }
    // The search starts on the first files while the walk goes on.
    return [&request, show_progress](const walk_hooks& hooks) { return collect_inputs(request, show_progress, hooks); };
}

// Searches, and unless told otherwise writes, the files of the request on a job of its
// own, reports them, and says how it went as the exit status.
int run_files(cli_request& request) {
    // From here on Ctrl-C or SIGTERM stops the job: a signal that comes while the paths are
    // still being gathered stops it before its first file.
    scan_job job;
    const stop_on_signals stopper(job);

    bool filter = false;
    if (const auto error = check_filter_mode(request, filter); !error.empty()) return usage_error(error);
    // An operation with no place to write shows its changes; a filter's place is its output.
    if (request.preview && !filter) request.diff = true;
    if (request.review) {
        if (filter) return usage_error("--review: needs PATH arguments (not standard input)");
        // Without a terminal to ask on, only --yes says what to do: accept every change.
        if (request.yes) request.review = false;
        else if (!::isatty(STDIN_FILENO))
            return usage_error("--review: standard input is not a terminal (--yes accepts every change)");
    }
    if (request.save_folder == save_folder_choice::customize) {
        if (!prepare_out_folder(request)) return exit_trouble;
        job.set_mirror_base(current_folder());  // -o out src/ gives out/src/...
    }
    const auto started = std::chrono::steady_clock::now();

    // Trouble (exit 2) is reported as it is met, and the rest of the job still runs.
    bool trouble = false;
    // A review's screen is the progress.
    const bool show_progress = !request.quiet && !request.review && ::isatty(STDERR_FILENO);
    std::optional<stdin_spool> spool;
    std::optional<job_renames> renames;
    const std::optional<input_source> inputs = job_inputs(request, filter, show_progress, spool, renames, trouble);
    if (!inputs) return exit_trouble;
    // Filter mode prints the report only for a dry run or a search; otherwise standard
    // output is the result.
    const bool print_reports = !filter || request.dry_run || request.search;
    // A job that writes tells each file's status only with -v; otherwise only its failures,
    // and with -q (and no -v) those go to standard error like every other trouble.
    const bool writes = !filter && !request.dry_run && !request.search && !request.diff;
    const bool print_status = !request.quiet || !writes || request.verbose;

    job_totals totals;
    output_style style{request.json, request.files_with_matches, request.null_after_path, request.verbose,
                       colour_wanted(request.colour, STDOUT_FILENO)};
    report_printer printer(stdout, style);
    search_printer lines(stdout, search_style_for(request, filter));

    // An in-place run keeps the old bytes of what it replaces, for --undo.
    std::shared_ptr<undo_journal> journal;
    if (request.save_folder == save_folder_choice::overwrite && request.backup && !filter && !request.dry_run && !request.diff) {
        std::string error;
        journal = start_cli_journal(request, error);
        if (!journal) {
            complain(error);
            return exit_trouble;
        }
        job.set_undo_journal(journal);
    }

    job_summary summary;
    std::unordered_set<std::string> matched;  // with --rename: the files whose diff shows their move
    size_t renamed = 0;                       // names changed (or, in a diff, shown changing)
    {
        progress_display progress(show_progress);
        const auto take_report = [&](const file_report& report) {
            totals.count(report);
            if (renames && report.matched) matched.emplace(report.source);
            if (report.is_trouble()) trouble = true;
            if (request.search && report.matched) {
                lines.print(report);
            } else if (print_reports && !request.search && print_status) {
                // A job that writes tells only its failures unless asked for more.
                if (!writes || report.status == "FAIL" || request.verbose || request.json) printer.print(report);
            } else if (report.is_trouble()) {
                complain((filter ? std::string(stdin_name) : escaped_text(report.path)) + ": " + report.detail);
            }
        };
        summary = request.review ? run_review(job, request, *inputs, take_report, stop_signal)
                                 : run_job(job, request, *inputs, progress, take_report);
    }
    // Names change after the contents, which the journal lists under their old names.
    if (renames && !stop_signal.load()) {
        const auto print = [&](const file_report& report) {
            if (!request.quiet || request.verbose || request.json || !report.changes.empty()) printer.print(report);
        };
        if (!do_renames(*renames, request, writes, journal.get(), matched, print, renamed)) trouble = true;
    }
    job.set_undo_journal({});
    journal.reset();  // a journal that kept nothing goes
    // A filter that failed writes nothing: what it could not transform is no result.
    if (request.filter_output && !trouble) {
        if (const auto error = spool->copy_to(stdout, summary.any_matched); !error.empty()) {
            complain(error);
            trouble = true;
        }
    }
    totals.bytes = summary.bytes;
    totals.seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
    const size_t rules = request.rules.rules ? request.rules.rules->size() : 0;
    if (request.json && print_reports) std::fputs(summary_json(totals, rules).c_str(), stdout);
    if (request.rule_stats) std::fputs(rule_stats(totals, rules).c_str(), stdout);
    if (request.display.stats) std::fputs(search_stats(totals, lines.places(), lines.lines()).c_str(), stdout);
    if (std::fflush(stdout) != 0) return exit_trouble;
    // A filter stays silent, like sed: its one file is the stream itself; a search shows
    // its totals only when asked (--stats).
    // -l lists paths for a pipeline, as a search does: no totals.
    if (!request.quiet && print_reports && !request.search && !request.files_with_matches)
        std::fputs((request.preview ? preview_line(totals) : summary_line(totals)).c_str(), stderr);
    if (!request.quiet) std::fputs(left_line(totals).c_str(), stderr);

    // Folders that could not be read are named once the rest is done.
    for (const unreadable_folder& folder : summary.walked.unreadable) {
        complain("cannot read folder " + escaped_text(folder.shown) + ": " + folder.reason);
        trouble = true;
    }
    if (const int number = stop_signal.load(); number != 0) {
        if (request.review) {
            complain("review stopped: nothing written");
            return 128 + number;
        }
        complain("stopped after " + std::to_string(summary.files_done) + " of " +
                 std::to_string(summary.files_listed - summary.files_left_out) + " files");
        return 128 + number;
    }
    if (trouble || summary.any_output_failed) return exit_trouble;
    // A filter passes a stream with no match through unchanged, like sed.
    const bool passed_through = filter && !request.dry_run && !request.search;
    return summary.any_matched || passed_through || renamed > 0 ? exit_matched : exit_no_match;
}

}  // namespace

int main(int argc, char** argv) {
    // Each file searched is read into a block of its own size and freed again unless it
    // matched. Blocks below the size the engine maps instead come from the heap, and freed
    // heap is kept for the next file rather than handed back and faulted in afresh.
    mallopt(M_MMAP_THRESHOLD, 4 << 20);
    mallopt(M_TRIM_THRESHOLD, 256 << 20);
    const std::vector<std::string> args(argv + 1, argv + argc);
    parsed_command parsed = parse_command_line(args);
    switch (parsed.what) {
    case parsed_command::action::short_help:
        std::fputs(short_usage_text(), stdout);
        return exit_matched;
    case parsed_command::action::help:
        std::fputs(usage_text(), stdout);
        return exit_matched;
    case parsed_command::action::version:
        std::printf("gravelkin %s\n", GRAVELKIN_VERSION);
        return exit_matched;
    case parsed_command::action::type_list:
        std::fputs(parsed.type_list.c_str(), stdout);
        return exit_matched;
    case parsed_command::action::usage_error:
        return usage_error(parsed.error);
    case parsed_command::action::run:
        break;
    }
    cli_request& request = parsed.request;
    if (request.undo != cli_request::undo_action::none) return run_undo_command(request);
    request.command_text = command_text(args);
    if (request.list_files) {
        bool trouble = false;
        request.paths = readable_paths(request.paths.empty() ? std::vector<std::string>{"."} : request.paths,
                                       trouble);
        const int status = list_files(request);
        return trouble ? exit_trouble : status;
    }

    return run_files(request);
}
