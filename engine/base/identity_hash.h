// Internal to the engine: a table keyed by a file's identity (its device and inode), for
// the tables that tell whether a file was met before.
#pragma once

#include <sys/types.h>

#include <cstddef>
#include <cstdint>
#include <utility>
#include <vector>

using file_id = std::pair<dev_t, ino_t>;

// The values of files met, by identity. The slots lie in one block, found by open
// addressing: a tree's worth of files costs no allocation per file, and a lookup most often
// touches a single cache line. A pointer to a value holds until the next insertion.
template <class Value>
class identity_map {
public:
    // The value kept for `id`, or null.
    Value* find(const file_id& id) {
        if (id == file_id{}) return zero_used_ ? &zero_value_ : nullptr;
        if (slots_.empty()) return nullptr;
        for (size_t at = home(id);; at = (at + 1) & mask()) {
            slot& here = slots_[at];
            if (here.id == file_id{}) return nullptr;
            if (here.id == id) return &here.value;
        }
    }

    // The value kept for `id`, and whether it was missing and `value` was kept for it now.
    std::pair<Value*, bool> try_emplace(const file_id& id, const Value& value) {
        if (Value* kept = find(id)) return {kept, false};
        if (id == file_id{}) {
            zero_used_ = true;
            zero_value_ = value;
            return {&zero_value_, true};
        }
        // Grown before it is three quarters full, so that runs of taken slots stay short.
        if (4 * (count_ + 1) > 3 * slots_.size()) grow();
        slot& free = slots_[free_place(id)];
        free = {id, value};
        ++count_;
        return {&free.value, true};
    }

private:
    // An empty slot holds the identity of zeros, which no file has (one that has is kept
    // aside, in zero_value_).
    struct slot {
        file_id id{};
        Value value{};
    };

    size_t mask() const { return slots_.size() - 1; }

    // Inodes of one folder are often close together: the high bits of the product spread
    // them over the table.
    size_t home(const file_id& id) const {
        const uint64_t mixed = (static_cast<uint64_t>(id.second) ^ (static_cast<uint64_t>(id.first) << 40)) *
                               0x9E3779B97F4A7C15ull;
        return static_cast<size_t>(mixed >> 32) & mask();
    }

    size_t free_place(const file_id& id) const {
        size_t at = home(id);
        while (slots_[at].id != file_id{}) at = (at + 1) & mask();
        return at;
    }

    void grow() {
        std::vector<slot> old = std::move(slots_);
        slots_.assign(old.empty() ? 1024 : 2 * old.size(), slot{});
        for (const slot& moved : old)
            if (moved.id != file_id{}) slots_[free_place(moved.id)] = moved;
    }

    std::vector<slot> slots_;  // a power of two of them, or none
    size_t count_ = 0;
    bool zero_used_ = false;
    Value zero_value_{};
};
