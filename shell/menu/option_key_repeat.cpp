#include "shell/menu/option_key_repeat.h"

void option_key_repeat::reset() {
  for (int i = 0; i < 4; ++i) held[i] = presses[i] = before[i] = 0;
  state = 0;
  interval = 0.0f;
  timer = 0.0f;
}

int option_key_repeat::tick(float tick_ms, std::uint32_t drawn_since_tick) {
  int step = 0;
  // A key pressed since the previous tick takes part even when it is up
  // again; a new press is a change like a new key.
  std::uint32_t now[4];
  int count = 0, pressed = -1;
  bool same = true;
  for (int i = 0; i < 4; ++i) {
    now[i] = held[i] != 0 || presses[i] != 0 ? 1 : 0;
    count += int(now[i]);
    if (now[i]) pressed = i;
    same = same && now[i] == before[i] && presses[i] == 0;
  }
  if (count == 1) {
    if (state != 0 && same) {
      timer -= tick_ms;
      if (timer <= 0.0f && drawn_since_tick == 1) {
        step = 1;
        if (state == 1) {
          interval = option_repeat_second;
          state = 2;
        } else {
          interval *= option_repeat_factor;
          const float floor = held[option_key::left] || held[option_key::right] ? option_repeat_floor_across
                                                                                 : option_repeat_floor_along;
          if (interval < floor) interval = floor;
        }
        timer = interval;
      }
    } else if (state != 0) {
      state = 0;
    }
    if (state == 0) {
      state = 1;
      timer = option_repeat_first;
      // One step for each press since the previous tick.
      step = presses[pressed] > 1 ? int(presses[pressed]) : 1;
    }
  }
  for (int i = 0; i < 4; ++i) {
    before[i] = now[i];
    presses[i] = 0;
  }
  return step;
}
