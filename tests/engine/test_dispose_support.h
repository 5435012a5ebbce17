// Helpers for the writer's tests: private folders, environment overrides, hand-made file
// buffers and result entries.
#pragma once

#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <memory>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "write/dispose.h"
#include "pack.h"
#include "temp_folder.h"

namespace dispose_test {

using engine_test::temp_folder;

// Sets an environment variable for the life of the object and restores it afterwards.
class scoped_env {
public:
    scoped_env(const char* name, const std::string& value) : name_(name) {
        if (const char* old = std::getenv(name)) old_ = old;
        ::setenv(name, value.c_str(), 1);
    }
    ~scoped_env() {
        if (old_)
            ::setenv(name_, old_->c_str(), 1);
        else
            ::unsetenv(name_);
    }

private:
    const char* name_;
    std::optional<std::string> old_;
};

inline void write_file(const std::string& path, const std::string& content) {
    std::filesystem::create_directories(std::filesystem::path(path).parent_path());
    std::ofstream(path, std::ios::binary) << content;
}

inline std::optional<std::string> read_file(const std::string& path) {
    std::ifstream file(path, std::ios::binary);
    if (!file) return std::nullopt;
    std::ostringstream content;
    content << file.rdbuf();
    return content.str();
}

// A buffer as the search leaves it: the content, the path and, when the file exists, the
// size, time stamps and identity it had on disk.
inline std::shared_ptr<f_buffer> make_buffer(const std::string& path, const std::string& content) {
    auto buffer = std::make_shared<f_buffer>();
    buffer->length = static_cast<file_offset>(content.size());
    buffer->data = static_cast<char*>(std::malloc(content.size() + 1));
    std::memcpy(buffer->data, content.data(), content.size());
    buffer->name = ::strdup(path.c_str());
    struct stat status {};
    if (::stat(path.c_str(), &status) == 0) {
        buffer->disk_size = status.st_size;
        buffer->disk_mtime_ns =
            static_cast<int64_t>(status.st_mtim.tv_sec) * 1'000'000'000 + status.st_mtim.tv_nsec;
        buffer->disk_ctime_ns =
            static_cast<int64_t>(status.st_ctim.tv_sec) * 1'000'000'000 + status.st_ctim.tv_nsec;
        buffer->disk_inode = static_cast<int64_t>(status.st_ino);
        buffer->disk_device = static_cast<int64_t>(status.st_dev);
    }
    return buffer;
}

struct found_range {
    int term;
    file_offset begin;
    file_offset end;
};

inline _pack make_pack(const std::shared_ptr<f_buffer>& buffer, const options& opts,
                       const std::vector<found_range>& ranges) {
    _pack pack;
    pack.buffer = buffer;
    pack.opts = opts;
    for (const found_range& range : ranges) {
        pack.begins[range.term].push_back(range.begin);
        pack.ends[range.term].push_back(range.end);
    }
    return pack;
}

inline options replace_with(const std::string& text) {
    options opts;
    opts.operates = operation_choice::replace;
    opts.replace_text = text;
    return opts;
}

// What finishing writes for `pack` into a private output folder; nullopt, with the reason
// in `failure` when given, when it writes nothing.
inline std::optional<std::string> written_output(const _pack& pack, std::string* failure = nullptr) {
    temp_folder out;
    dispose writer;
    writer.pack = pack;
    writer.file_name = pack.buffer->name;
    writer.save_folder = "Customize";
    writer.customize_folder = out.path();
    const bool written = writer.apply() == 1;
    if (failure) *failure = writer.failure;
    if (!written) return std::nullopt;
    return read_file(writer.written_path);
}

}  // namespace dispose_test
