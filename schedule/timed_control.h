// The game clock: advanced once per frame by the stopwatch's milliseconds,
// clamped to a minimum and a maximum step, shifted back every retime limit so
// that game times stay small floats, kept per game mode; and the deferred
// calls, made after the event that is running. Delivers no events itself.
#pragma once

#include <cstdint>

#include "core/connect.h"
#include "schedule/event_control.h"

struct timed_clock_set {
  std::int32_t saved;
  float game_time;
  std::int32_t paused;
};

struct timed_control_class {
  connect_point main_point;        // child; peers follow clock shifts
  timer_user_record timer_user;    // event_connect; exists while a mode is in force
  std::int32_t timer_user_built;
  std::uint32_t last_tick;         // stopwatch milliseconds at the last step
  float game_time;
  float total_game_time;           // the statistics' total, not shifted back
  std::int32_t retime_pending;
  float retime_limit;
  float minimum_step;
  float maximum_step;
  std::int32_t paused;
  std::int32_t deferred_pending;
  connect_point deferred_point;
  std::int32_t second_deferred_pending;
  connect_point second_deferred_point;
  std::int32_t game_mode;
  timed_clock_set saved[2];  // mode 1, any other mode
  // Units whose deferred call was pending when their mode was left, by mode
  // block (as `saved`) and service: linked back to the deferred points and
  // called in that mode once it is entered again.
  connect_point parked[2][2];

  void init();
  void step();
  float game_time_at(std::uint32_t tick) const;
  void connect_child(connect_point* point) { point->connect(&main_point); }
  void disconnect_child(connect_point* point);
  // The deferred call: the point receives {msg_run_deferred, &deferred_point}
  // later in this step, after the event that is running.
  void wake_child(connect_point* point);
  // The same service on msg_run_deferred_2.
  void wake_second_child(connect_point* point);
  // A mode is entered: its timer user, the retime event, and the deferred
  // calls that waited while it was left.
  void enter_mode();
  // A mode is left: its pending deferred calls wait for it, so that no
  // deferred call is made inside the mode switch (whose caller may be the
  // very chain of units that asked for it, still on the stack).
  void leave_mode();
  void set_mode(std::int32_t mode);
  void release();

  void set_retime_limit(float value);
  void set_game_time_difference_minimum(float value);
  void set_game_time_difference_maximum(float value);

  // The elapsed milliseconds of a step from tick `now`, clamped.
  float clamped_step(std::uint32_t now) const;

  static std::int32_t child(connect_point* point, command* cmd);
  static std::int32_t event_connect(timer_user_record* user, command* cmd);
};

extern timed_control_class timed_control;
