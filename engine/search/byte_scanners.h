// Internal to the engine: the scanners behind the exported recognisers. They append what
// they find (offsets relative to `bytes`) to a capped_list (for the search) or a
// heap_array (for the exported results), call asynchronous() about once per MiB scanned,
// and throw std::bad_alloc only when the output cannot grow.
#pragma once

#include <cstdint>
#include <cstdlib>
#include <new>
#include <type_traits>
#include <vector>

#include "Asearch.h"

namespace scan {

// How many scanned bytes pass between two calls of asynchronous().
constexpr int64_t pump_stride = int64_t{1} << 20;

// A growing block from malloc, handed over whole to callers that release it with free.
// Growing with realloc lets large results move without being copied.
template <class T>
class heap_array {
    static_assert(std::is_trivially_copyable_v<T>);

public:
    heap_array() = default;
    heap_array(const heap_array&) = delete;
    heap_array& operator=(const heap_array&) = delete;
    ~heap_array() { std::free(data_); }

    void push_back(const T& value) {
        if (size_ == capacity_) grow();
        data_[size_++] = value;
    }
    size_t size() const { return size_; }
    T& operator[](size_t k) { return data_[k]; }

    // Gives up the block; the caller releases it with free.
    T* release() {
        T* block = data_;
        data_ = nullptr;
        size_ = capacity_ = 0;
        return block;
    }

private:
    void grow() {
        const size_t capacity = capacity_ ? capacity_ * 2 : 64;
        void* grown = std::realloc(data_, capacity * sizeof(T));
        if (!grown) throw std::bad_alloc();
        data_ = static_cast<T*>(grown);
        capacity_ = capacity;
    }

    T* data_ = nullptr;
    size_t size_ = 0;
    size_t capacity_ = 0;
};

// Thrown when a search finds more places than its file may keep in memory.
struct too_many_places {};
// Thrown by a place consumer that has seen all it needs: the search ends, and the file matched.
struct enough_places {};

// A list that refuses to grow past `cap` elements: one more push_back throws
// too_many_places, so a file full of places fails before it exhausts memory.
template <class T>
class capped_list {
public:
    void push_back(const T& value) {
        if (items_.size() >= cap_) throw too_many_places{};
        items_.push_back(value);
    }
    // Empties the list (keeping its memory) and sets a new cap.
    void reset(size_t cap) {
        items_.clear();
        cap_ = cap;
    }
    size_t size() const { return items_.size(); }
    auto begin() const { return items_.begin(); }
    auto end() const { return items_.end(); }

private:
    std::vector<T> items_;
    size_t cap_ = 0;
};

// Every non-overlapping occurrence of the pattern, left to right, resuming after each one.
template <class Starts>
void find_literal(const char* bytes, file_offset length, const char* pattern, int32_t pattern_length,
                  Starts& starts);
// Maximal runs of the digits 0-9.
template <class Ranges>
void find_numbers(const char* bytes, file_offset length, Ranges& ranges);
// Web addresses beginning "http://" or "https://".
template <class Ranges>
void find_www(const char* bytes, file_offset length, Ranges& ranges);
// Four dot-joined decimal parts, each at most 255, the first at least 1.
template <class Ranges>
void find_ip(const char* bytes, file_offset length, Ranges& ranges);

}  // namespace scan
