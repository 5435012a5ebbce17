// Internal to the engine: the block a search worker reads files into, kept from one file
// to the next so that the bytes of a file that does not match cost no new allocation and
// no fresh pages (each new block of any size would be faulted in again, page by page).
#pragma once

#include <cstddef>
#include <memory>

#include "pack.h"

class read_scratch {
public:
    // Files up to this size are read into the scratch block; larger ones get a block of
    // their own (which the next large file most often finds free again), so that no big
    // block is held for good and the block never grows through fresh pages step by step.
    static constexpr size_t largest_kept = size_t{256} << 10;

    read_scratch() = default;
    read_scratch(const read_scratch&) = delete;
    read_scratch& operator=(const read_scratch&) = delete;
    ~read_scratch();

    // The block, of largest_kept bytes (`size` must not exceed it); its content is
    // undefined. Null when memory runs out.
    char* reserve(size_t size);
    // Whether the buffer's bytes lie in this scratch's block.
    bool lends_to(const f_buffer& buffer) const { return block_ && buffer.data == block_; }
    // Makes the buffer, which the scratch lends to, own its bytes from now on: a copy of
    // them, or, for a file that fills most of the block, the block itself (shrunk to the
    // buffer's length; the scratch then starts afresh).
    void give_to(f_buffer& buffer);
    // Takes the block back from a buffer that is about to be released, so that releasing
    // it frees nothing.
    void take_back(f_buffer& buffer);

    // The calling thread's own scratch.
    static read_scratch& of_this_thread();
    // A block of `size` bytes to read pieces of a mapped file into: the calling thread's
    // scratch block when `size` fits it (the scratch is never lent to a mapped file's
    // buffer, so it is free meanwhile), else a block of its own, kept in `own`. Reusing
    // the scratch costs no fresh pages per file. Null when memory runs out.
    static char* piece_block(size_t size, std::unique_ptr<char[]>& own);

private:
    char* block_ = nullptr;
    size_t capacity_ = 0;
};
