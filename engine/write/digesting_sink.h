// Internal to the engine: taking the digest of an output while it is written.
#pragma once

#include <cstddef>

#include "base/sha256.h"
#include "write/byte_sink.h"

// Passes the bytes on to another sink and takes their digest on the way, so that the
// output's digest needs no second read of the file.
class digesting_sink : public byte_sink {
public:
    explicit digesting_sink(byte_sink& out) : out_(out) {}
    void put(const char* bytes, size_t count) override;
    void put_zeros(size_t count) override;
    bool failed() const override { return out_.failed(); }
    void place_begins(file_offset begin) override { out_.place_begins(begin); }
    void place_ends(file_offset end) override { out_.place_ends(end); }
    // The size and digest of the bytes passed on.
    file_digest finish() { return digest_.finish(); }

private:
    byte_sink& out_;
    sha256_stream digest_;
};
