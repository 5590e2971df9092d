// The option menu's key repeat: which of left, right, up and down are held,
// and when a held arrow steps again: at once, after 250 ms, after 150 ms,
// then 0.8 times sooner each time down to every 100 ms (up, down) or 20 ms
// (left, right). Two keys held together do nothing. A press counts at the
// next tick even when the key was let go before it: each press not yet seen
// makes a step of its own. The menu step itself is the caller's; time comes
// from the ticks it is given.
#pragma once

#include <cstdint>

namespace option_key {
constexpr int left = 0;
constexpr int right = 1;
constexpr int up = 2;
constexpr int down = 3;
}  // namespace option_key

constexpr float option_repeat_first = 250.0f;   // ms to the second step
constexpr float option_repeat_second = 150.0f;  // ms to the third step
constexpr float option_repeat_factor = 0.8f;
constexpr float option_repeat_floor_across = 20.0f;  // left and right
constexpr float option_repeat_floor_along = 100.0f;  // up and down

struct option_key_repeat {
  std::uint32_t held[4];     // left, right, up, down
  std::uint32_t presses[4];  // presses since the previous tick
  std::uint32_t before[4];   // what the previous tick saw: held or pressed
  std::uint32_t state;       // 0 idle, 1 first step done, 2 repeating
  float interval;            // ms
  float timer;               // ms to the next step

  // Nothing held, idle.
  void reset();
  void stop() { state = 0; }
  void set_held(int key, std::uint32_t down) {
    if (down && presses[key] < max_presses) ++presses[key];
    held[key] = down;
  }
  // One tick of `tick_ms`: how many steps the menu makes now (a key pressed
  // again and again since the previous tick makes one per press). A
  // repeated step waits for a frame drawn since the last tick.
  int tick(float tick_ms, std::uint32_t drawn_since_tick);
  // Whether the key takes part in the steps of the last tick.
  bool stepping(int key) const { return before[key] != 0; }
  // A press that no tick has seen yet.
  bool pending() const { return (presses[0] | presses[1] | presses[2] | presses[3]) != 0; }

  static constexpr std::uint32_t max_presses = 64;
};
