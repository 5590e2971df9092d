// A whole-program run that plays the same way every time: the stopwatch
// reads a clock that moves a fixed number of milliseconds a frame (so game
// time goes by frames, not by how fast the machine draws them), and the keys
// that a script pushes reach the input buffer before the frame ends (the
// window thread takes SDL's queue at once, so every key lands in the frame
// after the one that pressed it). With the random numbers' fixed start the
// game then takes the same course in every run and every build.
#pragma once

#include <atomic>
#include <cstdint>

#include "core/stopwatch.h"
#include "platform/host/window.h"

namespace frame_clock {

inline std::atomic<std::uint32_t> milliseconds{0};
inline std::uint32_t ticks() { return milliseconds.load(std::memory_order_relaxed); }

// Before the program starts (its clocks start from the stopwatch).
inline void install() {
  milliseconds.store(0, std::memory_order_relaxed);
  global_stopwatch.tick = ticks;
}

// Window thread: SDL's waiting events become window messages and are
// dispatched, keys into the input buffer.
inline void dispatch_waiting(void*) {
  host_message message{};
  while (host_peek_message(&message) == 1) host_dispatch_message(&message);
}

// At the end of a frame (game thread): the keys pushed in it go in, and
// the clock moves on by `step` milliseconds.
inline void end_frame(std::uint32_t step) {
  host_call_on_window_thread(dispatch_waiting, nullptr);
  milliseconds.fetch_add(step, std::memory_order_relaxed);
}

}  // namespace frame_clock
