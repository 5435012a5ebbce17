/*
 * Computes SHA-256 through libcrypto's EVP interface, for a string in one call or for a file read
 * in 1 MiB blocks, and renders it as lower-case hex. sha256_stream keeps the digest context in
 * state, which frees it on destruction. The stream also counts the bytes it was given, so finish
 * returns the size together with the hash. After finish the context is initialised again, so one
 * stream can digest several inputs in turn. A failure to obtain or initialise the algorithm is
 * thrown as std::bad_alloc.
 */
#include "base/sha256.h"

#include <openssl/evp.h>
#include <unistd.h>

#include <cerrno>
#include <memory>
#include <new>

namespace {

// libcrypto picks the fastest code the processor offers (SHA extensions where present).
// The algorithm is looked up once: a lookup per digest would cost more than a small file.
const EVP_MD* sha256_method() {
    // A function-local static is initialised once, even across threads. If the fetch gives null,
    // the static stays null and every later call throws.
    static const EVP_MD* const method = EVP_MD_fetch(nullptr, "SHA256", nullptr);
    if (!method) throw std::bad_alloc();
    return method;
}

void start(EVP_MD_CTX* context) {
    if (EVP_DigestInit_ex(context, sha256_method(), nullptr) != 1) throw std::bad_alloc();
}

// Each byte becomes two digits, high nibble first: 0xA5 gives "a5".
std::string hex_of(const unsigned char* digest, unsigned length) {
    static constexpr char digits[] = "0123456789abcdef";
    std::string text;
    text.reserve(2 * length);
    for (unsigned k = 0; k < length; ++k) {
        text += digits[digest[k] >> 4];
        text += digits[digest[k] & 15];
    }
    return text;
}

}  // namespace

struct sha256_stream::state {
    EVP_MD_CTX* context = EVP_MD_CTX_new();
    state() {
        if (!context) throw std::bad_alloc();
        start(context);
    }
    ~state() { EVP_MD_CTX_free(context); }
    state(const state&) = delete;
    state& operator=(const state&) = delete;
};

std::string sha256_hex(std::string_view bytes) {
    sha256_stream digest;
    digest.add(bytes.data(), bytes.size());
    return digest.finish().hash;
}

sha256_stream::sha256_stream() : state_(std::make_unique<state>()) {}
sha256_stream::~sha256_stream() = default;

void sha256_stream::add(const void* bytes, size_t count) {
    EVP_DigestUpdate(state_->context, bytes, count);
    size_ += static_cast<int64_t>(count);
}

file_digest sha256_stream::finish() {
    unsigned char digest[EVP_MAX_MD_SIZE];
    unsigned length = 0;
    EVP_DigestFinal_ex(state_->context, digest, &length);
    start(state_->context);  // the stream starts again, empty
    file_digest result{size_, hex_of(digest, length)};
    size_ = 0;
    return result;
}

std::optional<file_digest> digest_of_file(int fd) {
    constexpr size_t block = 1 << 20;
    const auto buffer = std::make_unique_for_overwrite<uint8_t[]>(block);
    sha256_stream digest;
    // pread reads at an explicit offset, advanced by what each read returns. A read of zero bytes
    // is the end of the file.
    for (int64_t at = 0;;) {
        const ssize_t got = ::pread(fd, buffer.get(), block, at);
        // An interrupted read is retried at the same offset.
        if (got < 0 && errno == EINTR) continue;
        if (got < 0) return std::nullopt;
        if (got == 0) break;
        digest.add(buffer.get(), static_cast<size_t>(got));
        at += got;
    }
    return digest.finish();
}
