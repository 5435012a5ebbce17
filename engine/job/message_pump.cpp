// The engine's hook to the host's message pump.
#include <atomic>

#include "Asearch.h"

namespace {
std::atomic<void (*)()> host_pump{nullptr};
}

void asynchronous() {
    if (auto pump = host_pump.load(std::memory_order_acquire)) pump();
}

void set_asynchronous_pump(void (*pump)()) { host_pump.store(pump, std::memory_order_release); }
