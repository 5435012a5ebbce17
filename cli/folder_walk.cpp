#include "folder_walk.h"

#include <algorithm>

#include "Dir_get.h"

namespace {

// How many folders down from the PATH it was found below a walked file lies: 1 for a file
// of that folder itself. The PATH is the longest argument its shown name begins with.
int depth_below_argument(const walked_file& file, const std::vector<std::string>& paths) {
    size_t longest = 0;
    for (const std::string& path : paths) {
        if (path.size() <= longest || !file.shown.starts_with(path)) continue;
        if (path.back() == '/' || (file.shown.size() > path.size() && file.shown[path.size()] == '/'))
            longest = path.size();
    }
    const std::string_view below = std::string_view(file.shown).substr(longest);
    const auto slashes = std::count(below.begin(), below.end(), '/');
    return static_cast<int>(slashes) + (below.starts_with('/') ? 0 : 1);
}

}  // namespace

walk_result collect_inputs(const cli_request& request, bool measure_sizes, const walk_hooks& hooks) {
    walk_options options = request.walk;
    options.measure_sizes = measure_sizes;
    options.skip_binary = false;
    if (request.save_folder == "Customize") options.excluded_folders.push_back(request.customize_folder);
    if (request.save_folder == "Default") options.excluded_folders.push_back(DefaultOutputFolder());
    if (request.max_depth < 0) return walk_paths(request.paths, options, hooks);

    // --max-depth: files found deeper are not handed on (files named are always taken).
    const auto too_deep = [&request](const walked_file& file) {
        return file.walked && depth_below_argument(file, request.paths) > request.max_depth;
    };
    walk_hooks shallow = hooks;
    if (hooks.take)
        shallow.take = [&hooks, &too_deep](walked_file&& file) {
            if (!too_deep(file)) hooks.take(std::move(file));
        };
    walk_result result = walk_paths(request.paths, options, shallow);
    std::erase_if(result.files, too_deep);
    return result;
}
