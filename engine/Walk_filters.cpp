/*
 * Decides which walked files are taken and which folders are left out by a list of globs, and
 * recognises version-control folder names and the writer's temporary file names. The constructor
 * parses each glob once into a pattern, an exclude flag and whether it is matched against the bare
 * name or the relative path. last_match scans the globs from the end, so the last matching glob
 * decides. takes_file and leaves_out_folder both ask it, and differ only when no glob matches or
 * the match includes.
 */
#include "Walk_filters.h"

#include <algorithm>

#include "Glob.h"

// A leading "!" marks an exclude. A pattern without "/" is matched against the name alone. A
// leading "/" is stripped only after that test, so "/a" matches the relative path "a". Globs left
// empty, such as "!" or "/", are dropped.
glob_filter::glob_filter(const std::vector<std::string>& globs) {
    for (std::string_view text : globs) {
        glob added;
        if (!text.empty() && text.front() == '!') {
            added.exclude = true;
            text.remove_prefix(1);
        }
        added.by_name = text.find('/') == std::string_view::npos;
        if (!text.empty() && text.front() == '/') text.remove_prefix(1);
        if (text.empty()) continue;
        added.pattern = text;
        has_include_ = has_include_ || !added.exclude;
        globs_.push_back(std::move(added));
    }
}

// Walking backwards makes the last match win: with {"*.c", "!x.c"}, "x.c" meets "!x.c" first and
// is excluded.
const glob_filter::glob* glob_filter::last_match(std::string_view relative, std::string_view name) const {
    for (auto it = globs_.rbegin(); it != globs_.rend(); ++it)
        if (glob_match(it->pattern, it->by_name ? name : relative)) return &*it;
    return nullptr;
}

bool glob_filter::takes_file(std::string_view relative, std::string_view name) const {
    const glob* decider = last_match(relative, name);
    // With no match, a file is taken only when no include glob exists. With {"*.c"}, "a.h" matches
    // nothing and is not taken.
    return decider ? !decider->exclude : !has_include_;
}

bool glob_filter::leaves_out_folder(std::string_view relative, std::string_view name) const {
    const glob* decider = last_match(relative, name);
    // Only an exclude match leaves a folder out; an unmatched folder is still walked.
    return decider && decider->exclude;
}

bool is_version_control_name(std::string_view name) {
    static constexpr std::string_view names[] = {".git", ".hg", ".svn", "_darcs", ".bzr", "CVS"};
    return std::find(std::begin(names), std::end(names), name) != std::end(names);
}

// True only for ".gravelkin-" then digits, one dash, digits, then ".tmp". ".gravelkin-12-34.tmp"
// passes; ".gravelkin-12.tmp" does not.
bool is_writer_temp_name(std::string_view name) {
    constexpr std::string_view prefix = ".gravelkin-", suffix = ".tmp";
    if (!name.starts_with(prefix) || !name.ends_with(suffix)) return false;
    const std::string_view middle = name.substr(prefix.size(), name.size() - prefix.size() - suffix.size());
    const size_t dash = middle.find('-');
    const auto digits = [](std::string_view part) {
        return !part.empty() && std::all_of(part.begin(), part.end(), [](char c) { return c >= '0' && c <= '9'; });
    };
    // The split is at the first dash, so a second dash lands in the second part and fails the
    // digit test.
    return dash != std::string_view::npos && digits(middle.substr(0, dash)) && digits(middle.substr(dash + 1));
}
