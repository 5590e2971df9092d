// The stopwatch on a tick source that the test moves by hand: `fake_now`
// is the milliseconds the stopwatch reads.
#pragma once

#include <cstdint>

#include "core/stopwatch.h"

namespace vesk_test {

inline std::uint32_t fake_now = 0;
inline std::uint32_t fake_tick() { return fake_now; }

// The stopwatch started on the fake ticks at 0.
inline void start_fake_clock() {
  fake_now = 0;
  global_stopwatch.tick = &fake_tick;
  global_stopwatch.start();
}

}  // namespace vesk_test
