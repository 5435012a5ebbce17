// Planning, checking and carrying out the renames of a job.
#include "Rename_plan.h"

#include <fcntl.h>
#include <linux/fs.h>
#include <limits.h>
#include <stdio.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <map>
#include <set>

#include "Undo_journal.h"
#include "undo/journal_state.h"
#include "base/paths.h"
#include "search/file_search.h"
#include "search/term_chain.h"

namespace {

std::string folder_of(const std::string& path) {
    const size_t slash = path.rfind('/');
    return slash == std::string::npos ? std::string() : path.substr(0, slash);
}

std::string name_of(const std::string& path) { return path.substr(path.rfind('/') + 1); }

// `name` in the folder `path` lies in.
std::string beside(const std::string& path, const std::string& name) {
    return path.substr(0, path.rfind('/') + 1) + name;
}

size_t depth_of(const std::string& path) { return static_cast<size_t>(std::count(path.begin(), path.end(), '/')); }

// Why `name` cannot be a file's name in `folder`; "" when it can.
std::string bad_name(const std::string& name, const std::string& folder) {
    if (name.empty() || name == "." || name == "..") return "the new name '" + name + "' is no name";
    if (name.find('/') != std::string::npos) return "the new name '" + name + "' holds '/'";
    if (name.find('\0') != std::string::npos) return "the new name holds a zero byte";
    const long limit = ::pathconf(folder.empty() ? "." : folder.c_str(), _PC_NAME_MAX);
    const size_t most = limit > 0 ? static_cast<size_t>(limit) : NAME_MAX;
    if (name.size() > most) return "the new name is longer than " + std::to_string(most) + " bytes";
    return "";
}

// The places the terms are found at in `name`, in order and without overlap, with the
// bytes to write at each.
std::string replaced_places(const std::string& name, const options& opts) {
    analyze record;
    record.row.opts = opts;
    const window_source windows = [&name](const std::function<void(const search_window&)>& visit) {
        visit(search_window{0, name.data(), static_cast<file_offset>(name.size()), -1});
    };
    if (!run_term_chain(record, windows)) return name;
    std::vector<std::pair<file_offset, file_offset>> places = record.taken;
    if (opts.text_type == text_type_choice::particular)
        for (const auto& found : record.found) places.insert(places.end(), found.begin(), found.end());
    std::sort(places.begin(), places.end());
    std::string out;
    file_offset at = 0;
    for (const auto& [begin, end] : places) {
        if (begin < at) continue;
        out.append(name, static_cast<size_t>(at), static_cast<size_t>(begin - at));
        const auto text = std::lower_bound(record.place_texts.begin(), record.place_texts.end(), begin,
                                           [](const auto& place, file_offset b) { return place.first < b; });
        out += text != record.place_texts.end() && text->first == begin ? text->second : opts.replace_text;
        at = end;
    }
    out.append(name, static_cast<size_t>(at), std::string::npos);
    return out;
}

}  // namespace

std::string renamed_name(const std::string& name, const options& opts) {
    if (opts.operates != operation_choice::replace || name.empty()) return name;
    try {
        return replaced_places(name, opts);
    } catch (...) {
        return name;  // a name whose search fails keeps it
    }
}

rename_plan plan_renames(const std::vector<rename_source>& files, const options& opts) {
    // Every name below the walked folders: the folders on the way, and the file's own.
    std::set<std::string> entries;
    for (const rename_source& file : files) {
        for (size_t slash = file.path.find('/', file.below); slash != std::string::npos;
             slash = file.path.find('/', slash + 1))
            if (slash > file.below) entries.insert(file.path.substr(0, slash));
        entries.insert(file.path);
    }
    std::map<std::string, std::string> new_names;  // path -> new name, for the renamed only
    for (const std::string& entry : entries) {
        const std::string name = name_of(entry);
        if (std::string changed = renamed_name(name, opts); changed != name) new_names.emplace(entry, std::move(changed));
    }
    rename_plan plan;
    if (new_names.empty()) return plan;

    // Where an entry ends up: its folder's final path and its own (new) name. Folders above
    // the walked ones are not in `entries` and keep their names.
    std::map<std::string, std::string> finals;
    const std::function<std::string(const std::string&)> final_path = [&](const std::string& path) -> std::string {
        if (!entries.count(path)) return path;
        if (const auto known = finals.find(path); known != finals.end()) return known->second;
        const auto renamed = new_names.find(path);
        const std::string name = renamed == new_names.end() ? name_of(path) : renamed->second;
        const size_t slash = path.rfind('/');
        return finals[path] = slash == std::string::npos ? name : final_path(path.substr(0, slash)) + "/" + name;
    };
    // Two new names that meet; a new name meeting an entry that keeps its name is one that
    // exists already (below).
    std::map<std::string, std::string> claimed;  // final path -> the renamed entry that gets it
    for (const auto& [entry, name] : new_names) {
        const std::string end = final_path(entry);
        const auto [other, fresh] = claimed.emplace(end, entry);
        if (!fresh) plan.conflicts.push_back({entry, "would take the same new path as", other->second});
    }
    for (const auto& [path, name] : new_names) {
        const std::string folder = folder_of(path);
        rename_step step{path, beside(path, name), final_path(path)};
        struct stat status {};
        if (const std::string why = bad_name(name, folder); !why.empty())
            plan.conflicts.push_back({path, why, ""});
        else if (::lstat(step.to.c_str(), &status) == 0)
            plan.conflicts.push_back({path, "its new path exists already:", step.to});
        plan.steps.push_back(std::move(step));
    }
    std::stable_sort(plan.steps.begin(), plan.steps.end(), [](const rename_step& a, const rename_step& b) {
        return depth_of(a.from) > depth_of(b.from);
    });
    for (const rename_source& file : files)
        if (const std::string end = final_path(file.path); end != file.path) plan.moved_files.emplace_back(file.path, end);
    return plan;
}

bool run_renames(const rename_plan& plan, undo_journal* journal,
                 const std::function<void(const rename_step&, const std::string& failure)>& each) {
    for (const rename_step& step : plan.steps) {
        int64_t entry = 0;
        std::string failure;
        if (journal) {
            const write_failure kept = journal_side(*journal).keep_rename(absolute_path(step.from), absolute_path(step.to), entry);
            if (kept != write_failure::none) failure = failure_text(kept);
        }
        if (failure.empty() &&
            ::renameat2(AT_FDCWD, step.from.c_str(), AT_FDCWD, step.to.c_str(), RENAME_NOREPLACE) != 0)
            failure = errno == EEXIST ? "exists already" : errno == ENOENT ? "deleted since search" : "cannot rename";
        if (failure.empty() && journal) journal_side(*journal).mark_renamed(entry);
        if (each) each(step, failure);
        if (!failure.empty()) return false;
    }
    if (journal) journal_side(*journal).write_held_back();
    return true;
}
