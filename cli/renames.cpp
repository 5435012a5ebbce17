/*
 * Builds a job's rename plan over absolute paths and maps those paths back to the names the user
 * typed. For each walked file, the constructor keeps a (full, shown) pair of heads that share one
 * tail. shown() swaps the first head for the second. The plan's moves are copied into a map that
 * moved_to reads.
 */
#include "renames.h"

#include <algorithm>

#include "path_text.h"
#include "unified_diff.h"

namespace {

// Where the part of `file` below its PATH argument begins in `shown` ("" when it was named
// itself: then only its last name is its own).
size_t below_argument(const input_file& file, const std::vector<std::string>& arguments) {
    if (file.walked) {
        for (const std::string& argument : arguments) {
            if (argument.empty() || !file.shown.starts_with(argument)) continue;
            if (argument.back() == '/') return argument.size();
            // An argument that only begins the name is passed over, as "sr" is for "src/a/b.txt";
            // "src" returns 4, which leaves "a/b.txt" as the file's own part.
            if (file.shown.size() > argument.size() && file.shown[argument.size()] == '/') return argument.size() + 1;
        }
    }
    // When the name has no '/', rfind gives npos, and npos + 1 wraps to 0, so the whole name is
    // the file's own.
    return file.shown.rfind('/') + 1;
}

}  // namespace

job_renames::job_renames(const cli_request& request, const std::vector<input_file>& walked) {
    std::vector<rename_source> sources;
    for (const input_file& file : walked) {
        const size_t part = file.shown.size() - below_argument(file, request.paths);
        // A tail longer than the absolute path cannot be cut from it, so such a file gets no
        // prefix and no place in the plan.
        if (part > file.full.size()) continue;
        // The shown tail is taken to end the absolute path as well. Example: full
        // "/home/u/src/a/b.txt" (19 bytes) and shown "src/a/b.txt" give part 7 and below 12, so
        // the pair is ("/home/u/src/", "src/").
        const size_t below = file.full.size() - part;
        sources.push_back({file.full, below});
        std::pair<std::string, std::string> prefix{file.full.substr(0, below),
                                                   file.shown.substr(0, file.shown.size() - part)};
        if (std::find(prefixes_.begin(), prefixes_.end(), prefix) == prefixes_.end()) prefixes_.push_back(std::move(prefix));
    }
    // The longest prefix is the one a path was found under.
    std::sort(prefixes_.begin(), prefixes_.end(),
              [](const auto& a, const auto& b) { return a.first.size() > b.first.size(); });
    plan_ = plan_renames(sources, request.opts);
    // moved_to hands out pointers into this map, and the map is not changed after construction.
    for (const auto& [from, to] : plan_.moved_files) moved_.emplace(from, to);
}

std::string job_renames::shown(const std::string& full) const {
    for (const auto& [prefix, shown] : prefixes_)
        if (full.starts_with(prefix)) return shown + full.substr(prefix.size());
    // A path under no known prefix is shown as it stands.
    return full;
}

std::vector<std::string> job_renames::conflict_lines() const {
    std::vector<std::string> lines;
    // The other path and the space before it are written only when the conflict names one.
    for (const rename_conflict& conflict : plan_.conflicts)
        lines.push_back(escaped_text(shown(conflict.path)) + ": " + escaped_text(conflict.reason) +
                        (conflict.other.empty() ? "" : " " + escaped_text(shown(conflict.other))));
    return lines;
}

const std::string* job_renames::moved_to(const std::string& full) const {
    const auto found = moved_.find(full);
    return found == moved_.end() ? nullptr : &found->second;
}

std::string rename_diff(std::string_view before, std::string_view after, const std::string& old_path,
                        const std::string& new_path) {
    return "diff --git " + diff_name("a", old_path) + " " + diff_name("b", new_path) + "\nrename from " +
           diff_name("", old_path) + "\nrename to " + diff_name("", new_path) + "\n" +
           unified_diff(before, after, old_path, new_path);
}
