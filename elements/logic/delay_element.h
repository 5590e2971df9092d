// The delay element ("delay"): a timed relay. "on" and "off" pass on at once
// through its pass-on switcher and reach its targets after their delays; a
// pending "on" and "off" cancel each other, "lock" and "unlock" pause with
// the remaining time kept. No saving; no place.
#pragma once

#include <cstdint>

#include "elements/logic/element_frame.h"
#include "elements/logic/switcher.h"
#include "schedule/event_control.h"

struct delay_element {
  game_element head;
  connect_point target_point;  // the "cel" units
  std::int32_t on_pending;
  float on_delay;   // ms; negative: "on" never reaches the targets
  std::int32_t off_pending;
  float off_delay;  // ms
  std::int32_t paused;
  float remaining;  // ms still to run of the held event while paused
  timer_user_record timer_user;
  switcher pass_on;  // "tovabbkapcsolas"

  void construct();
  void destruct();
};

extern const element_type delay_type;
std::int32_t delay_chunk(connect_point* point, command* cmd);
