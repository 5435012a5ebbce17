// A private temporary folder for engine tests, with ways to fill it with files.
#pragma once

#include <stdlib.h>
#include <unistd.h>

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

namespace engine_test {

// A fresh folder below the system's temporary folder, removed with everything in it.
class temp_folder {
public:
    temp_folder() {
        std::string pattern = (std::filesystem::temp_directory_path() / "gk-test-XXXXXX").string();
        path_ = ::mkdtemp(pattern.data());
    }
    ~temp_folder() {
        std::error_code ignored;
        std::filesystem::remove_all(path_, ignored);
    }
    temp_folder(const temp_folder&) = delete;
    temp_folder& operator=(const temp_folder&) = delete;

    const std::string& path() const { return path_; }
    std::string operator/(const std::string& name) const { return path_ + "/" + name; }

    // Writes `content` to a new file and returns its path.
    std::string write(const std::string& name, const std::string& content) const {
        const std::string path = *this / name;
        std::ofstream(path, std::ios::binary) << content;
        return path;
    }

    // A file of `size` bytes that holds `head` at its start and zeros after it, without
    // using the disk space (the zeros are a hole).
    std::string sparse(const std::string& name, int64_t size, const std::string& head = "") const {
        const std::string path = write(name, head);
        if (::truncate(path.c_str(), size) != 0) std::abort();
        return path;
    }

private:
    std::string path_;
};

}  // namespace engine_test
