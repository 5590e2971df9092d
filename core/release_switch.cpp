#include "core/release_switch.h"

#include <atomic>

namespace {
// Read from any thread (a fatal report may come from the window thread).
std::atomic<int> release_switch{0};
}  // namespace

void release_switch_set(int on) { release_switch.store(on != 0 ? 1 : 0, std::memory_order_relaxed); }

int release_build() { return release_switch.load(std::memory_order_relaxed); }
