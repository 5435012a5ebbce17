// Mapped file buffers, and the fault handler that keeps a shrinking file from ending the
// program.
#include "input/mapped_buffer.h"

#include <sched.h>
#include <signal.h>
#include <sys/mman.h>
#include <unistd.h>

#include <algorithm>
#include <mutex>
#include <vector>

namespace {

// Files at least this large are read ahead aggressively; smaller ones are served well by
// the kernel's usual read-ahead and fault-around without another system call.
constexpr int64_t sequential_advice_from = int64_t{1} << 20;

struct region {
    uintptr_t begin;
    uintptr_t end;  // page-rounded: the whole range the mapping occupies
    file_mapping* owner;
};

// The live mappings, sorted by begin. The fault handler reads the list, so it is guarded by
// a spin flag rather than a mutex: the handler may run on any thread at any moment, and no
// thread ever touches a mapping's bytes while it holds the flag, so the holder always lets
// go.
std::atomic_flag regions_busy = ATOMIC_FLAG_INIT;
std::vector<region>* regions = new std::vector<region>;  // never freed: mappings may outlive statics

struct regions_lock {
    regions_lock() {
        while (regions_busy.test_and_set(std::memory_order_acquire)) sched_yield();
    }
    ~regions_lock() { regions_busy.clear(std::memory_order_release); }
};

struct sigaction previous_action {};

uintptr_t page_size() {
    static const uintptr_t size = static_cast<uintptr_t>(::sysconf(_SC_PAGESIZE));
    return size;
}

// A fault inside a mapping of ours: the pages from the faulting one to the mapping's end
// are replaced by zero pages (the file has lost them, or cannot give them), the mapping is
// marked damaged, and the read that faulted runs again and sees zeros. Any other fault is
// handed back to the action that was there before, by putting it back and letting the
// access fault again.
void on_bus_error(int, siginfo_t* info, void*) {
    const auto address = reinterpret_cast<uintptr_t>(info->si_addr);
    {
        regions_lock lock;
        const auto after = std::upper_bound(regions->begin(), regions->end(), address,
                                            [](uintptr_t at, const region& r) { return at < r.begin; });
        if (after != regions->begin() && address < std::prev(after)->end) {
            const region& hit = *std::prev(after);
            const uintptr_t page = address & ~(page_size() - 1);
            // mmap is a plain system call here, safe in a signal handler.
            const void* zeros = ::mmap(reinterpret_cast<void*>(page), hit.end - page, PROT_READ,
                                       MAP_PRIVATE | MAP_ANONYMOUS | MAP_FIXED, -1, 0);
            if (zeros != MAP_FAILED) {
                hit.owner->mark_damaged();
                return;
            }
        }
    }
    ::sigaction(SIGBUS, &previous_action, nullptr);
}

void install_fault_handler() {
    static std::once_flag installed;
    std::call_once(installed, [] {
        struct sigaction action {};
        action.sa_sigaction = on_bus_error;
        action.sa_flags = SA_SIGINFO | SA_ONSTACK;
        sigemptyset(&action.sa_mask);
        ::sigaction(SIGBUS, &action, &previous_action);
    });
}

}  // namespace

std::shared_ptr<file_mapping> file_mapping::map(int fd, int64_t size) {
    if (size <= 0 || static_cast<uint64_t>(size) > SIZE_MAX) return nullptr;
    install_fault_handler();
    void* at = ::mmap(nullptr, static_cast<size_t>(size), PROT_READ, MAP_PRIVATE, fd, 0);
    if (at == MAP_FAILED) return nullptr;
    if (size >= sequential_advice_from) ::madvise(at, static_cast<size_t>(size), MADV_SEQUENTIAL);
    std::shared_ptr<file_mapping> mapping(new file_mapping(static_cast<char*>(at), size));
    const auto begin = reinterpret_cast<uintptr_t>(at);
    const uintptr_t end = (begin + static_cast<uintptr_t>(size) + page_size() - 1) & ~(page_size() - 1);
    regions_lock lock;
    const auto place = std::lower_bound(regions->begin(), regions->end(), begin,
                                        [](const region& r, uintptr_t at) { return r.begin < at; });
    regions->insert(place, region{begin, end, mapping.get()});
    return mapping;
}

void file_mapping::release_behind(const char* position) {
    const auto address = reinterpret_cast<uintptr_t>(position);
    uintptr_t from = 0;
    uintptr_t to = 0;
    {
        regions_lock lock;
        const auto after = std::upper_bound(regions->begin(), regions->end(), address,
                                            [](uintptr_t at, const region& r) { return at < r.begin; });
        if (after == regions->begin() || address >= std::prev(after)->end) return;
        const region& hit = *std::prev(after);
        file_mapping& mapping = *hit.owner;
        const auto reached = static_cast<int64_t>((address & ~(page_size() - 1)) - hit.begin);
        if (reached < mapping.released_) mapping.released_ = 0;  // a new pass
        if (reached - mapping.released_ < release_step) return;
        from = hit.begin + static_cast<uintptr_t>(mapping.released_);
        to = hit.begin + static_cast<uintptr_t>(reached);
        mapping.released_ = reached;
    }
    // Outside the lock: the fault handler must not wait on a system call. The caller is
    // reading the mapping, so it stays mapped meanwhile. The pages are read-only and never
    // written, so dropping them loses nothing the file cannot give again.
    ::madvise(reinterpret_cast<void*>(from), to - from, MADV_DONTNEED);
}

file_mapping::~file_mapping() {
    {
        regions_lock lock;
        const auto begin = reinterpret_cast<uintptr_t>(bytes_);
        const auto place = std::lower_bound(regions->begin(), regions->end(), begin,
                                            [](const region& r, uintptr_t at) { return r.begin < at; });
        if (place != regions->end() && place->begin == begin) regions->erase(place);
    }
    ::munmap(bytes_, static_cast<size_t>(size_));
}
