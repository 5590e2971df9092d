// The timed motion that the mover and the rotator share: the running
// function (a change of speed over ticks, or a timed accelerate, cruise and
// brake motion towards a target), its per-tick step, its end through the
// done switcher and its interruption through the broke switcher, the
// back-off and retry of a tracking motion, and the credit of immediate tick
// restarts. What moves (a simple mover's position, a simple rotator's
// angles) belongs to the owner and is reached through its table of body
// operations; functions of the owner's own (the rotator's speed following)
// and the refresh intervals stay with the owner.
#pragma once

#include <cstdint>

#include "core/command_line.h"
#include "core/vector.h"
#include "elements/logic/element_frame.h"
#include "elements/logic/switcher.h"

// What a motion asks of its owner's body.
struct timed_motion_body {
  void (*restart_tick)(void* owner);
  void (*stop)(void* owner);
  void (*set_speed)(void* owner, const vector* v);
  // One tick's impulse; `tick` is what the owner handed to step().
  void (*add_impulse)(void* owner, const vector* v, void* tick);
  // Plans a timed motion (times in ms) into the motion's impulses and steps.
  void (*plan)(void* owner, float total, float accelerate, float brake, const vector* to);
  float (*tick_length)(void* owner);
  // The body's speed lock (the mover) or refusal report (the rotator).
  void (*lock)(void* owner, std::uint32_t on);
  void (*refresh_after_speed)(void* owner);
  void (*refresh_at_rest)(void* owner);
  const vector* (*rest)(void* owner);  // where a back-off goes
  void (*fatal)(void* owner, const char* code, const char* message);
  // The owner's interruption (its own functions included).
  void (*interrupt)(void* owner, int reason);
  // The rest interval at once, also where the owner keeps a fixed one.
  void (*rest_interval_now)(void* owner);
};

// The owner's reports of a phase that its function does not have.
struct timed_motion_codes {
  const char* change_phase;  // a speed change in a phase other than 0
  const char* timed_phase;   // a timed motion in a phase other than 1 to 4
  const char* phase_message;
};

struct timed_motion {
  // The running function.
  static constexpr std::uint32_t none = 0;
  static constexpr std::uint32_t speed_change = 2;
  static constexpr std::uint32_t timed = 3;
  // The phases of a timed motion.
  static constexpr std::uint32_t accelerate = 1;
  static constexpr std::uint32_t cruise = 2;
  static constexpr std::uint32_t brake = 3;
  static constexpr std::uint32_t hold = 4;  // a tracking motion waits to try again
  // Why a motion is interrupted.
  static constexpr int obstructed = 0;
  static constexpr int replaced = 1;
  static constexpr int broken = 2;

  std::uint32_t function;
  std::uint32_t phase;
  switcher done_switcher;
  switcher broke_switcher;
  std::uint32_t locked;
  std::int32_t tick_restarts;  // credit of immediate tick restarts
  std::uint32_t tracking_enabled;
  // A speed change: the target speed, the change of each tick and the ticks
  // left. A timed motion: the target and the two impulses.
  vector target;
  vector impulse;
  vector brake_impulse;
  std::int32_t change_ticks;
  std::int32_t accel_steps;
  std::int32_t cruise_steps;
  std::int32_t brake_steps;
  std::uint32_t stop_at_end;
  std::uint32_t tracking;
  std::uint32_t retry_pending;
  std::int32_t planned_steps;
  std::int32_t retry_wait;
  std::int32_t retry_steps;
  std::int32_t retry_accel_steps;
  std::int32_t retry_brake_steps;
  // 1: a used-up counter goes on below 0 (the rotator's); 0: it stays at 0.
  std::uint32_t counts_past_zero;
  // 1: a back-off that finds a retry pending locks the body again.
  std::uint32_t relocks_when_holding;
  void* owner;
  const timed_motion_body* body;
  const timed_motion_codes* codes;

  void init(void* owner, const timed_motion_body* body, const timed_motion_codes* codes, std::uint32_t counts_past_zero,
            std::uint32_t relocks_when_holding);
  void release();

  // When fewer than 10: the body's next tick comes at once, credit + 2.
  void restart_tick_limited();
  // Enters a speed change or a timed motion; false for another function.
  bool begin();
  // The per-tick step; false (the credit taken) for a function other than
  // none, a speed change and a timed motion, which the owner then steps.
  bool step(void* tick);
  // The normal end; false for another function.
  bool done();
  // The interruption; false for another function.
  bool broke(int reason);
  // A blocked tracking motion goes back towards the rest, waits about a
  // second and tries its own target again.
  void back_off();
  // A timed motion towards `to` over `total` seconds, with acceleration and
  // braking of `accelerate` and `brake` seconds: planned, tracking when
  // `tracking` is 1, and begun.
  void start_timed(float total, float accelerate, float brake, const vector* to);
  // "lock" (nothing when locked already): the running motion is interrupted
  // as obstructed, the body stops at the rest interval with its next tick at
  // once, and the commands that start a motion are ignored until "unlock".
  void lock();

 private:
  bool count(std::int32_t* counter) const;
};

// The optional acceleration and braking times after a total time of T
// seconds: 0.5 each, or T / 2 each when T is below 1; then as many of the
// two as the line gives.
void timed_motion_read_phase_times(command_line* line, float total, float* accelerate, float* brake);

// A switcher's parameter line: its target, or "chunk(load): Nem jo [key] van
// megadva: %s !" with `code` for a name that connects no chunk.
void timed_motion_load_switcher(game_element* element, const element_type* type, switcher* s, const char* names,
                                const char* key, const char* code);
