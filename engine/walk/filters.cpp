/*
 * Decides from an entry's name and relative path alone whether the walk takes it. glob_filter
 * keeps the globs in the given order. last_match scans from the back, so the last matching glob
 * decides. Files and folders read that decider differently. The two name tests check fixed names
 * and one temporary-file form.
 */
#include "walk/filters.h"

#include <algorithm>

namespace {

// A glob's text without its "!" and its leading "/".
std::string_view bare_text(std::string_view text) {
    // "!" is removed before "/", so "!/build" becomes "build", while "/!x" keeps its "!".
    if (!text.empty() && text.front() == '!') text.remove_prefix(1);
    if (!text.empty() && text.front() == '/') text.remove_prefix(1);
    return text;
}

}  // namespace

glob_filter::glob glob_filter::read(const walk_glob& given) {
    const std::string_view text = given.text;
    const bool exclude = !text.empty() && text.front() == '!';
    // The slash test uses the text before stripping, so "/a.c" matches the whole relative path
    // while "!a.c" matches names.
    const bool by_name = text.find('/') == std::string_view::npos;
    return {glob_pattern(bare_text(text), glob_syntax{.ignore_case = given.ignore_case}), exclude, by_name};
}

glob_filter::glob_filter(const std::vector<walk_glob>& globs) {
    for (const walk_glob& given : globs) {
        // Globs empty after stripping, such as "!" or "/", are skipped and never count as include
        // globs.
        if (bare_text(given.text).empty()) continue;
        glob added = read(given);
        has_include_ = has_include_ || !added.exclude;
        globs_.push_back(std::move(added));
    }
}

std::string walk_glob_error(const walk_glob& glob) { return glob_filter::read(glob).pattern.error(); }

const glob_filter::glob* glob_filter::last_match(std::string_view relative, std::string_view name) const {
    for (auto it = globs_.rbegin(); it != globs_.rend(); ++it)
        if (it->pattern.matches(it->by_name ? name : relative)) return &*it;
    return nullptr;
}

bool glob_filter::takes_file(std::string_view relative, std::string_view name) const {
    const glob* decider = last_match(relative, name);
    // With "*.c" then "!test.c", "test.c" is decided by the exclude and left out. "a.h" matches
    // nothing and is left out because an include exists; with no globs at all it would be taken.
    return decider ? !decider->exclude : !has_include_;
}

bool glob_filter::leaves_out_folder(std::string_view relative, std::string_view name) const {
    const glob* decider = last_match(relative, name);
    // A folder no glob matches is kept.
    return decider && decider->exclude;
}

bool is_version_control_name(std::string_view name) {
    static constexpr std::string_view names[] = {".git", ".hg", ".svn", "_darcs", ".bzr", "CVS"};
    return std::find(std::begin(names), std::end(names), name) != std::end(names);
}

bool is_writer_temp_name(std::string_view name) {
    constexpr std::string_view prefix = ".gravelkin-", suffix = ".tmp";
    if (!name.starts_with(prefix) || !name.ends_with(suffix)) return false;
    // The prefix ends in "-" and the suffix starts with ".", so they cannot overlap and the length
    // never underflows; "12-3" is the middle of a valid name.
    const std::string_view middle = name.substr(prefix.size(), name.size() - prefix.size() - suffix.size());
    const size_t dash = middle.find('-');
    const auto digits = [](std::string_view part) {
        return !part.empty() && std::all_of(part.begin(), part.end(), [](char c) { return c >= '0' && c <= '9'; });
    };
    // Only the first dash splits; a second dash fails, because "-" is not a digit.
    return dash != std::string_view::npos && digits(middle.substr(0, dash)) && digits(middle.substr(dash + 1));
}
