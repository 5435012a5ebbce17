// SHA-256 of bytes and of whole files, as 64 lower-case hexadecimal digits.
#pragma once

#include <cstdint>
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
