// Internal to the engine: the memory budget of one searching call.
#pragma once

#include <condition_variable>
#include <cstdint>
#include <functional>
#include <mutex>

// A file is admitted when the bytes held by files already matched plus its own fit the
// limit. Files being searched at the same time only make it wait: their bytes come back
// (or turn into held bytes) when their search ends, so a file that fits beside the held
// bytes always gets its turn.
class search_budget {
public:
    static constexpr int64_t limit = 268435457;
    // What one found place costs: its begin and end in the result, and its pair in the
    // search's hit list.
    static constexpr int64_t place_cost = 16;

    enum class admission { admitted, over_budget, stopped };

    void reset();
    // Waits until `bytes` fit beside the held bytes and those being searched; gives up
    // at once when they do not fit beside the held bytes alone, and while waiting when
    // `stopping` turns true.
    admission admit(int64_t bytes, const std::function<bool()>& stopping);
    // Admits `bytes` only when they fit now, without waiting; false leaves nothing admitted.
    bool try_admit(int64_t bytes);
    // How many places a file of `bytes`, just admitted, may keep within the limit.
    int64_t place_room(int64_t bytes);
    // The search of an admitted file matched: its bytes and its places stay held.
    void keep(int64_t bytes, int64_t places);
    // A kept result was let go: `held` (its bytes and its places' cost, as kept) is no
    // longer held.
    void release(int64_t held);
    // The search of an admitted file ended without a result.
    void give_back(int64_t bytes);

private:
    std::mutex guard_;
    std::condition_variable freed_;
    int64_t held_ = 0;       // bytes of matched files and their places
    int64_t in_search_ = 0;  // bytes of files being searched
};
