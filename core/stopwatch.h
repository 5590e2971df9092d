// The game's millisecond clock. elapsed() is the tick count minus the start
// in unsigned 32-bit arithmetic, so it stays right across a wrap of the tick
// count. Read by the window and the game thread; start is written only
// before the game thread exists.
#pragma once

#include <cstdint>

// Milliseconds of the monotonic clock, low 32 bits.
std::uint32_t monotonic_ticks();

struct stopwatch {
  std::int32_t running;    // 1 after start, 0 after stop; readings ignore it
  std::uint32_t start_tick;
  std::uint32_t (*tick)();  // the tick source, milliseconds

  void start() {
    running = 1;
    start_tick = tick();
  }
  void stop() { running = 0; }
  std::uint32_t elapsed() const { return tick() - start_tick; }
};

extern stopwatch global_stopwatch;
