// File buffers: one whole file in memory, shared by a result entry and all its copies.
#include "File_aux.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>

#include "Asearch.h"

f_buffer::~f_buffer() {
    if (released) return;
    std::free(data);
    std::free(name);
}

std::shared_ptr<f_buffer> f_create(std::FILE* fp, int32_t length) {
    auto buffer = std::make_shared<f_buffer>();
    buffer->fp = fp;
    buffer->length = length > 0 ? length : 0;
    if (buffer->length > 0) {
        buffer->data = static_cast<char*>(std::malloc(static_cast<size_t>(buffer->length)));
        if (!buffer->data) return nullptr;
    }
    return buffer;
}

int32_t f_attach_name(f_buffer* buffer, const std::string& path) {
    if (!buffer || buffer->released) return -1;
    char* copy = static_cast<char*>(std::malloc(path.size() + 1));
    if (!copy) return -1;
    std::memcpy(copy, path.c_str(), path.size() + 1);
    std::free(buffer->name);
    buffer->name = copy;
    return buffer->length;
}

// Reads `length` bytes from the handle's current position with as few read calls as the
// system allows (one, unless it delivers less). A file that has shrunk since it was
// measured fails the load: the bytes that were there are not the file that was measured,
// so no result may be built on them. The rest of the block is zeroed either way, so the
// buffer never holds uninitialised bytes.
int32_t f_load(f_buffer* buffer) {
    if (!buffer || buffer->released || !buffer->fp) return -1;
    asynchronous();

    const int fd = fileno(buffer->fp);
    if (fd < 0) return -1;
    struct stat info {};
    if (fstat(fd, &info) == 0) {
        buffer->disk_size = info.st_size;
        buffer->disk_mtime_ns = static_cast<int64_t>(info.st_mtim.tv_sec) * 1000000000 +
                                info.st_mtim.tv_nsec;
    }

    off_t position = ftello(buffer->fp);
    if (position < 0) position = 0;
    size_t have = 0;
    const size_t want = static_cast<size_t>(buffer->length);
    while (have < want) {
        const ssize_t got = pread(fd, buffer->data + have, want - have, position + static_cast<off_t>(have));
        if (got < 0 && errno == EINTR) continue;
        if (got <= 0) break;
        have += static_cast<size_t>(got);
    }
    if (have < want) {
        std::memset(buffer->data + have, 0, want - have);
        return -1;
    }
    return 0;
}

extern "C" void f_destroy(f_buffer* buffer) {
    if (!buffer || buffer->released) return;
    std::free(buffer->data);
    std::free(buffer->name);
    buffer->data = nullptr;
    buffer->name = nullptr;
    buffer->fp = nullptr;
    buffer->released = true;
}
