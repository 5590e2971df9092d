// A movement settings record: how the player walks, sidesteps, jumps and
// falls in one kind of surroundings ("normal", "fly", "water"), set by text
// commands in per-second units and stored per millisecond, and putting one
// in force (its limits copied into the body). It moves nothing itself.
#pragma once

#include <cstdint>

#include "core/command_line.h"

struct player;

struct player_environment {
  float step_speed;  // per ms
  float strafe_speed;
  float maximum_speed;
  float jump_height;
  float jump_trust;  // share of gravity while jump is held
  float step_speed_up_time;  // ms
  float step_slow_down_time;
  float strafe_speed_up_time;
  float strafe_slow_down_time;
  // Derived by recompute: the speed gained or lost per tick.
  float step_acceleration;
  float step_deceleration;
  float strafe_acceleration;
  float strafe_deceleration;
  float gravity;
  float hurt;  // stored only
  std::uint32_t head_control;
  float fall_hurt_speed;  // per ms
  float fall_hurt_first;
  float fall_hurt_ratio;

  // Every field 0 but gravity 1.0; the three fall-hurt fields are kept.
  void init();
  // The text commands; a line without a word does nothing.
  void process(command_line* line);
  void recompute(float interval);
  // Puts the record in force for the player: the pointer and the body's
  // response limits, gravity share and impact hurts.
  static void apply(player* p, player_environment* record);
  // The take-off speed that reaches jump_height under gravity g (per ms
  // per ms) in steps of t ms.
  float jump_speed(float g, float t) const;
  // speed / (n * interval), n the time in whole ticks (rounded, at least 1).
  static float rate_per_tick(float speed, float time, float interval);
};
