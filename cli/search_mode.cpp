/*
 * Builds the pieces search mode prints with: the line style drawn from the request and from
 * whether standard output is a terminal, the --stats text, and the --files listing, which walks
 * the inputs without searching them.
 */
#include "search_mode.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>

#include "colour.h"
#include "folder_walk.h"
#include "path_text.h"

namespace {

constexpr size_t terminal_max_columns = 200;

// True only for exactly one path that stat can read and that is not a folder; a path that cannot
// be stat'ed keeps paths shown.
bool names_one_file(const cli_request& request) {
    struct stat info;
    return request.paths.size() == 1 && ::stat(request.paths.front().c_str(), &info) == 0 &&
           !S_ISDIR(info.st_mode);
}

}  // namespace

search_style search_style_for(const cli_request& request, bool filter) {
    const bool terminal = ::isatty(STDOUT_FILENO) == 1;
    search_style style;
    style.display = request.display;
    style.colour = colour_wanted(request.colour, STDOUT_FILENO);
    // A filter never prints paths, and a heading per file appears only on a terminal.
    style.with_path = !filter && !names_one_file(request);
    style.heading = terminal && style.with_path;
    style.max_columns = request.display.max_columns.value_or(terminal ? terminal_max_columns : 0);
    return style;
}

std::string search_stats(const job_totals& totals, uint64_t places, uint64_t lines) {
    char seconds[32];
    // Seconds are printed with three decimals, so 1.5 prints as 1.500.
    std::snprintf(seconds, sizeof seconds, "%.3f", totals.seconds);
    return std::to_string(places) + (places == 1 ? " place" : " places") + " in " + std::to_string(lines) +
           (lines == 1 ? " matching line\n" : " matching lines\n") + std::to_string(totals.matched) +
           (totals.matched == 1 ? " file" : " files") + " matched of " + std::to_string(totals.searched) +
           " searched\n" + std::to_string(totals.bytes) + " bytes searched in " + seconds + " s\n";
}

int list_files(const cli_request& request) {
    const bool colour = colour_wanted(request.colour, STDOUT_FILENO);
    bool listed = false;
    walk_hooks hooks;
    hooks.take = [&](walked_file&& file) {
        listed = true;
        if (request.null_after_path) {
            // size()+1 also writes the terminating zero byte of c_str, which serves as the -0
            // separator.
            std::fwrite(file.shown.c_str(), 1, file.shown.size() + 1, stdout);
            return;
        }
        const std::string shown = escaped_text(file.shown);
        if (colour) std::fprintf(stdout, "%s%s%s\n", colour_code::path, shown.c_str(), colour_code::reset);
        else std::fprintf(stdout, "%s\n", shown.c_str());
    };
    bool trouble = false;
    const walk_result walked = collect_inputs(request, false, hooks);
    for (const unreadable_folder& folder : walked.unreadable) {
        std::fprintf(stderr, "gravelkin: cannot read folder %s: %s\n", escaped_text(folder.shown).c_str(),
                     folder.reason.c_str());
        trouble = true;
    }
    // An unreadable folder or a failed flush gives 2 even when files were listed.
    if (std::fflush(stdout) != 0 || trouble) return 2;
    return listed ? 0 : 1;
}
