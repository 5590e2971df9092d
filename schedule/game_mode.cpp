/*
 * Switches both controls in a fixed order: the clock leaves while its old mode is in force, then
 * enters once the new queue is current.
 */
#include "schedule/game_mode.h"

#include "schedule/event_control.h"
#include "schedule/timed_control.h"

namespace game_mode {
std::int32_t current = 0;
}

void schedule_set_mode(std::int32_t mode) {
  if (mode == game_mode::current) return;
  if (game_mode::current != game_mode::none) timed_control.leave_mode();
  game_mode::current = mode;
  timed_control.set_mode(mode);
  event_control.set_mode(mode);
  timed_control.enter_mode();
}

void schedule_start() {
  game_mode::current = game_mode::none;
  timed_control.init();
  event_control.init();
  schedule_set_mode(game_mode::play);
}

void schedule_stop() {
  schedule_set_mode(game_mode::play);
  // Goes first, because its timer user still returns events to the event pool.
  timed_control.release();
  event_control.release();
  game_mode::current = game_mode::none;
}
