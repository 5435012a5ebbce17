/*
 * Computes SHA-256 with nettle, filling one context either from bytes in memory or from a
 * descriptor read in 1 MiB blocks. hex_of finishes the context into lower-case hex, high nibble
 * first.
 */
#include "Sha256.h"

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
    sha256_ctx context;
    sha256_init(&context);
    sha256_update(&context, bytes.size(), reinterpret_cast<const uint8_t*>(bytes.data()));
    return hex_of(context);
}

std::optional<file_digest> digest_of_file(int fd) {
    constexpr size_t block = 1 << 20;
    const auto buffer = std::make_unique_for_overwrite<uint8_t[]>(block);
    sha256_ctx context;
    sha256_init(&context);
    file_digest result;
    while (true) {
        // The offset is the byte count already hashed, so a short read just continues where it
        // stopped.
        const ssize_t got = ::pread(fd, buffer.get(), block, result.size);
        // An interrupted read is retried; any other error abandons the whole digest.
        if (got < 0 && errno == EINTR) continue;
        if (got < 0) return std::nullopt;
        // Zero bytes means end of file; an empty file gives size 0.
        if (got == 0) break;
        sha256_update(&context, static_cast<size_t>(got), buffer.get());
        result.size += got;
    }
    result.hash = hex_of(context);
    return result;
}
