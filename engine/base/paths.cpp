// Splitting, joining and resolving paths as text.
#include "base/paths.h"

#include <cstdlib>
#include <filesystem>

// Without a slash, the folder is "" and the name is the whole path. A trailing slash gives the
// name "".
path_parts split_path(const std::string& path) {
    const size_t slash = path.rfind('/');
    if (slash == std::string::npos) return {std::string(), path};
    return {path.substr(0, slash), path.substr(slash + 1)};
}

std::string join_path(const std::string& folder, const std::string& name) {
    if (!folder.empty() && folder.back() == '/') return folder + name;
    return folder + "/" + name;
}

std::string resolved_path(const std::string& path) {
    // With a null buffer, realpath allocates the result with malloc, hence the free below. Any
    // failure, not only a missing path, gives "".
    char* real = ::realpath(path.c_str(), nullptr);
    if (!real) return std::string();
    std::string result(real);
    std::free(real);
    return result;
}

std::string absolute_path(const std::string& path) {
    if (!path.empty() && path.front() == '/') return path;
    std::error_code error;
    const std::filesystem::path current = std::filesystem::current_path(error);
    // When the current folder cannot be read, the path comes back unchanged and still relative.
    return error ? path : join_path(current.string(), path);
}
