/*
 * Builds the walk options from the request, setting size measuring, the binary skip and the depth,
 * and excludes the folder the job writes into before walking the paths.
 */
#include "folder_walk.h"

#include "Dir_get.h"

walk_result collect_inputs(const cli_request& request, bool measure_sizes, const walk_hooks& hooks) {
    walk_options options = request.walk;
    options.measure_sizes = measure_sizes;
    options.skip_binary = false;
    options.max_depth = request.max_depth;
    if (request.save_folder == save_folder_choice::customize) options.excluded_folders.push_back(request.customize_folder);
    if (request.save_folder == save_folder_choice::documents) options.excluded_folders.push_back(DefaultOutputFolder());
    return walk_paths(request.paths, options, hooks);
}
