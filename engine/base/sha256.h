// SHA-256 of bytes and of whole files, as 64 lower-case hexadecimal digits.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

std::string sha256_hex(std::string_view bytes);

// What a file holds: its length and digest, read from offset 0 to its end.
struct file_digest {
    int64_t size = 0;
    std::string hash;
};
// Reads the file open at `fd` whole (by offset, so the descriptor's position is neither
// used nor moved); nullopt when a read fails.
std::optional<file_digest> digest_of_file(int fd);

// A digest taken piece by piece, of bytes that pass by once.
class sha256_stream {
public:
    sha256_stream();
    ~sha256_stream();
    sha256_stream(const sha256_stream&) = delete;
    sha256_stream& operator=(const sha256_stream&) = delete;

    void add(const void* bytes, size_t count);
    // The size and digest of everything added since the last finish; the stream then
    // starts again, empty.
    file_digest finish();

private:
    struct state;  // the digest library's context
    std::unique_ptr<state> state_;
    int64_t size_ = 0;
};
