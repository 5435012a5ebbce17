// File buffers: one whole file in memory, shared by a result entry and all its copies.
#include "File_aux.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>

#include "Asearch.h"
#include "input/buffer_load.h"
#include "input/mapped_buffer.h"

f_buffer::~f_buffer() {
    f_close_descriptor(*this);
    if (released) return;
    if (!mapping) std::free(data);
    std::free(name);
}

std::shared_ptr<f_buffer> f_create(std::FILE* fp, file_offset length) {
    std::shared_ptr<f_buffer> buffer = f_create_unfilled(length);
    if (buffer && buffer->length > 0) {
        buffer->data = static_cast<char*>(std::malloc(static_cast<size_t>(buffer->length)));
        if (!buffer->data) return nullptr;
    }
    if (buffer) buffer->fp = fp;
    return buffer;
}

std::shared_ptr<f_buffer> f_create_unfilled(file_offset length, const std::string& name) {
    auto buffer = std::make_shared<f_buffer>();
    buffer->length = length > 0 ? length : 0;
    buffer->name = static_cast<char*>(std::malloc(name.size() + 1));
    if (!buffer->name) return nullptr;
    std::memcpy(buffer->name, name.c_str(), name.size() + 1);
    return buffer;
}

file_offset f_attach_name(f_buffer* buffer, const std::string& path) {
    if (!buffer || buffer->released) return -1;
    char* copy = static_cast<char*>(std::malloc(path.size() + 1));
    if (!copy) return -1;
    std::memcpy(copy, path.c_str(), path.size() + 1);
    std::free(buffer->name);
    buffer->name = copy;
    return buffer->length;
}

// One read call fetches the whole file; only a short read (a signal, a huge file) makes it
// go on. A file that has shrunk since it was measured fails the load: the bytes that are
// left are not the file that was measured, so no result may be built on them.
namespace {

void record_disk_state(f_buffer& buffer, const struct stat& info) {
    auto nanoseconds = [](const timespec& time) { return static_cast<int64_t>(time.tv_sec) * 1000000000 + time.tv_nsec; };
    buffer.disk_size = info.st_size;
    buffer.disk_mtime_ns = nanoseconds(info.st_mtim);
    buffer.disk_ctime_ns = nanoseconds(info.st_ctim);
    buffer.disk_inode = static_cast<int64_t>(info.st_ino);
    buffer.disk_device = static_cast<int64_t>(info.st_dev);
}

}  // namespace

bool f_map_descriptor(f_buffer& buffer, int fd, const struct stat& info) {
    if (buffer.data || buffer.length != info.st_size) return false;
    std::shared_ptr<file_mapping> mapping = file_mapping::map(fd, info.st_size);
    if (!mapping) return false;
    record_disk_state(buffer, info);
    buffer.data = const_cast<char*>(mapping->bytes());  // never written through: the pages are read-only
    buffer.mapping = std::move(mapping);
    return true;
}

bool f_damaged(const f_buffer& buffer) { return buffer.mapping && buffer.mapping->damaged(); }

int32_t f_load_descriptor(f_buffer& buffer, int fd, const struct stat& info, off_t position) {
    record_disk_state(buffer, info);

    size_t have = 0;
    const size_t want = static_cast<size_t>(buffer.length);
    while (have < want) {
        const ssize_t got = pread(fd, buffer.data + have, want - have, position + static_cast<off_t>(have));
        if (got < 0 && errno == EINTR) continue;
        if (got <= 0) break;
        have += static_cast<size_t>(got);
    }
    if (have < want) {
        std::memset(buffer.data + have, 0, want - have);
        return -1;
    }
    return 0;
}

// Reads from the handle's current position, without disturbing the handle.
int32_t f_load(f_buffer* buffer) {
    if (!buffer || buffer->released || !buffer->fp) return -1;
    asynchronous();
    const int fd = fileno(buffer->fp);
    struct stat info {};
    if (fd < 0 || fstat(fd, &info) != 0) return -1;
    const off_t position = ftello(buffer->fp);
    return f_load_descriptor(*buffer, fd, info, position < 0 ? 0 : position);
}

extern "C" void f_destroy(f_buffer* buffer) {
    if (!buffer || buffer->released) return;
    if (buffer->mapping)
        buffer->mapping.reset();  // unmapped once no reader holds it any more
    else
        std::free(buffer->data);
    std::free(buffer->name);
    buffer->data = nullptr;
    buffer->name = nullptr;
    buffer->fp = nullptr;
    f_close_descriptor(*buffer);
    buffer->released = true;
}

void f_release_behind(const char* position) { file_mapping::release_behind(position); }
