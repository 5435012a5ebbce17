/*
 * Hands out one iconv descriptor per thread for each pair of encoding names, opening it on the
 * first request and closing all of a thread's descriptors when that thread ends.
 */
#include "text/iconv_handle.h"

#include <map>
#include <utility>

namespace {

// Closes this thread's descriptors when it ends.
struct thread_handles {
    std::map<std::pair<std::string, std::string>, iconv_t> open;
    thread_handles() = default;
    thread_handles(const thread_handles&) = delete;
    thread_handles& operator=(const thread_handles&) = delete;
    ~thread_handles() {
        for (auto& [names, handle] : open)
            if (handle != reinterpret_cast<iconv_t>(-1)) iconv_close(handle);
    }
};

}  // namespace

iconv_t iconv_handle(const std::string& to, const std::string& from) {
    thread_local thread_handles handles;
    // A failed open stays stored as (iconv_t)-1, so that pair is returned as failed again without
    // another attempt.
    auto [at, added] = handles.open.try_emplace({to, from}, reinterpret_cast<iconv_t>(-1));
    if (added) at->second = iconv_open(to.c_str(), from.c_str());
    // Resets the conversion state before each use.
    if (at->second != reinterpret_cast<iconv_t>(-1)) iconv(at->second, nullptr, nullptr, nullptr, nullptr);
    return at->second;
}
