// The search workers' reusable read blocks.
#include "input/read_scratch.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <new>

read_scratch::~read_scratch() { std::free(block_); }

// The block is made at its full size at once rather than grown step by step through fresh
// pages; its pages cost nothing until a file is read into them.
char* read_scratch::reserve(size_t size) {
    if (size <= capacity_) return block_;
    std::free(block_);
    capacity_ = largest_kept;
    block_ = static_cast<char*>(std::malloc(capacity_));
    if (!block_) capacity_ = 0;
    return block_;
}

void read_scratch::give_to(f_buffer& buffer) {
    if (!lends_to(buffer)) return;
    const size_t length = std::max<size_t>(static_cast<size_t>(buffer.length), 1);
    // A file much smaller than the block gets a copy: a new block for the next file would
    // be fresh pages, where a small copy most often reuses memory freed before.
    if (length * 2 < capacity_) {
        if (void* copy = std::malloc(length)) {
            std::memcpy(copy, block_, length);
            buffer.data = static_cast<char*>(copy);
            return;
        }
    }
    // Otherwise the block goes, shrunk to the file (or whole, should shrinking fail).
    if (void* shrunk = std::realloc(block_, length)) buffer.data = static_cast<char*>(shrunk);
    block_ = nullptr;
    capacity_ = 0;
}

void read_scratch::take_back(f_buffer& buffer) {
    if (lends_to(buffer)) buffer.data = nullptr;
}

char* read_scratch::piece_block(size_t size, std::unique_ptr<char[]>& own) {
    if (size <= largest_kept)
        if (char* block = of_this_thread().reserve(size)) return block;
    own.reset(new (std::nothrow) char[size]);
    return own.get();
}

read_scratch& read_scratch::of_this_thread() {
    thread_local read_scratch scratch;
    return scratch;
}
