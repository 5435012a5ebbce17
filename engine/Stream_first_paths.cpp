/*
 * On first sight appends the path and its NUL to text_ and records where it begins; later
 * sightings copy that path back.
 */
#include "Stream_first_paths.h"

std::optional<std::string> stream_first_paths::earlier(const file_identity& identity, const std::string& path) {
    const auto found = begins_.find(identity);
    if (found != begins_.end()) return std::string(text_.c_str() + found->second);
    const size_t begin = text_.size();
    text_.append(path.c_str(), path.size() + 1);
    begins_.emplace(identity, begin);
    return std::nullopt;
}
