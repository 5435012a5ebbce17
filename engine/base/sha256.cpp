#include "base/sha256.h"

#include <nettle/sha2.h>
#include <unistd.h>

#include <cerrno>
#include <memory>

namespace {

std::string hex_of(sha256_ctx& context) {
    uint8_t digest[SHA256_DIGEST_SIZE];
    sha256_digest(&context, sizeof digest, digest);
    static constexpr char digits[] = "0123456789abcdef";
    std::string text;
    text.reserve(2 * sizeof digest);
    for (const uint8_t byte : digest) {
        text += digits[byte >> 4];
        text += digits[byte & 15];
    }
    return text;
}

}  // namespace

std::string sha256_hex(std::string_view bytes) {
    sha256_stream digest;
    digest.add(bytes.data(), bytes.size());
    return digest.finish().hash;
}

sha256_stream::sha256_stream() : context_(std::make_unique<sha256_ctx>()) { sha256_init(context_.get()); }
sha256_stream::~sha256_stream() = default;

void sha256_stream::add(const void* bytes, size_t count) {
    sha256_update(context_.get(), count, static_cast<const uint8_t*>(bytes));
    size_ += static_cast<int64_t>(count);
}

file_digest sha256_stream::finish() {
    file_digest digest{size_, hex_of(*context_)};  // the context starts again, empty
    size_ = 0;
    return digest;
}

std::optional<file_digest> digest_of_file(int fd) {
    constexpr size_t block = 1 << 20;
    const auto buffer = std::make_unique_for_overwrite<uint8_t[]>(block);
    sha256_stream digest;
    for (int64_t at = 0;;) {
        const ssize_t got = ::pread(fd, buffer.get(), block, at);
        if (got < 0 && errno == EINTR) continue;
        if (got < 0) return std::nullopt;
        if (got == 0) break;
        digest.add(buffer.get(), static_cast<size_t>(got));
        at += got;
    }
    return digest.finish();
}
