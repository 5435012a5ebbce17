// The command line of gravelkin: what it asks for, checked and turned into the same
// settings record the settings dialog builds.
#pragma once

#include <cstdio>
#include <string>
#include <vector>

#include "Walk.h"
#include "File_dispose.h"
#include "Rule_book.h"
#include "options.h"
#include "save_folder_choice.h"
#include "search_display.h"

enum class colour_choice { automatic, always, never };

class job_renames;

struct cli_request {
    options opts;                        // the settings every file is searched with
    std::vector<std::string> paths;      // files, or folders whose files are all taken; "-" or
                                         // none: standard input
    walk_options walk;                   // what walking a folder leaves out (-g, --no-ignore, ...)
    int max_depth = -1;                  // --max-depth: folder levels walked below a PATH; -1 all
    bool list_files = false;             // --files: print the files a search would take, only
    unsigned threads = 0;                // -j: search threads; 0 one per core
    bool search = false;                 // terms and no operation: print the matching lines
    search_display display;              // how those lines are shown
    save_folder_choice save_folder = save_folder_choice::documents;  // customize (-o), overwrite (-i)
    std::string customize_folder;        // the -o folder, as given
    std::FILE* filter_output = nullptr;  // where a filter's result is written as it is made
    write_allowances allowances;         // --force, --break-links (they matter with -i)
    bool dry_run = false;
    bool diff = false;                   // print each file's changes as a unified diff; write nothing
    bool rename = false;                 // --rename: names holding the terms change too
    const job_renames* renames = nullptr;  // with --rename, the plan once the files are listed
    bool preview = false;                // an operation with no place to write: --diff, unless a filter
    std::string diff_root;               // --diff: the folder the diff's paths are relative to
    bool json = false;
    bool quiet = false;                  // no progress display, no summary line
    bool verbose = false;                // also report the files that did not match
    bool files_with_matches = false;     // -l: print only the paths of matching files
    bool null_after_path = false;        // -0: end those paths with a zero byte
    colour_choice colour = colour_choice::automatic;
    bool review = false;                 // --review: ask about each change before anything is written
    bool group = false;                  // --group: ask once about identical changes
    bool yes = false;                    // --yes: a review accepts every change without asking
    bool backup = true;                  // -i keeps the old bytes for --undo (off: --no-backup)
    // --undo [JOB] and --list-undo instead of a job.
    enum class undo_action { none, undo, list };
    undo_action undo = undo_action::none;
    std::string undo_job;                // --undo JOB; "": the last job
    std::string command_text;            // the command as typed, for the undo journal
    // --recipe: its rules, searched together over each file instead of `opts` alone
    // (which then holds the first rule); empty without a recipe.
    rule_book rules;
    bool rule_stats = false;             // --stats with --recipe: the places of each rule
};

struct parsed_command {
    enum class action { run, short_help, help, version, type_list, usage_error };
    action what = action::run;
    cli_request request;
    std::string error;  // with usage_error: what is wrong, naming the option
    std::string type_list;  // with type_list: the text of --type-list
};

// `args` are the arguments after the program name.
parsed_command parse_command_line(const std::vector<std::string>& args);

// The text of --help, and the short one of -h.
const char* usage_text();
const char* short_usage_text();
