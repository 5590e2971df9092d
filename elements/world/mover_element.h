// The mover ("mover"): a body that a level moves with timed speed changes
// and paths; what rides on it (lights, objects, rotators, offset movers)
// goes where it goes. It sends "on" through one switcher when a movement
// ends and through another when it is interrupted; a tracking path that is
// blocked backs off towards the rest place and tries again.
// A path is blocked by a speed that another unit asks of the locked body
// (a contact of a collision shape riding on it, through the body's
// operator messages), by "lock" and by "break".
#pragma once

#include <cstdint>

#include "core/command_line.h"
#include "elements/logic/switcher.h"
#include "elements/world/element_type_frame.h"
#include "physics/force_record.h"
#include "physics/simple_mover.h"
#include "render/scene/room.h"

struct mover_element {
  // The running movement.
  static constexpr std::uint32_t none = 0;
  static constexpr std::uint32_t speed_change = 2;
  static constexpr std::uint32_t path = 3;
  // The states of a path.
  static constexpr std::uint32_t accelerating = 1;
  static constexpr std::uint32_t constant = 2;
  static constexpr std::uint32_t braking = 3;
  static constexpr std::uint32_t arrived = 4;
  // Why a movement is interrupted.
  static constexpr int obstructed = 0;
  static constexpr int replaced = 1;
  static constexpr int broken = 2;

  game_element head;
  std::uint32_t movement_function;
  std::uint32_t movement_state;
  simple_mover body;
  std::uint32_t fine_refresh;   // movements use the short refresh interval
  std::uint32_t fixed_refresh;  // the short interval for good
  place rest_place;             // where "move_back" and a back-off go
  switcher done_switcher;
  switcher broke_switcher;
  std::uint32_t locked;
  std::int32_t tick_restarts;  // credit of immediate tick restarts
  std::uint32_t tracking_enabled;
  // A speed change: the target speed (per ms), the force of each tick and the
  // ticks left. A path: the target position, the accelerating and braking
  // forces and the ticks of its states.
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

  void construct();
  void destruct();
  void load(const active_chunk_context* context);
  [[noreturn]] void fatal(const char* code, const char* message);
  void set_place(const place* where);

  // Movement.
  void set_refresh(float interval);
  void refresh_after_speed();
  void refresh_for(float seconds);
  void restart_tick_limited();
  void movement_begin();
  void movement_refresh(force_record* record);
  void movement_done();
  void movement_broke(int reason);
  void back_off();
  void plan_movement(float total, float accelerate, float brake, const vector* to);
  void start_speed_change(float seconds);
  void start_path(float total, float accelerate, float brake);

  // Handlers.
  static std::int32_t chunk(connect_point* point, command* cmd);
  static std::int32_t class_handler(connect_point* point, command* cmd);
  static std::int32_t default_connect(connect_point* point, command* cmd);
  static std::int32_t mover(void* owner, command* cmd);
  static std::int32_t body_event(timer_user_record* user, command* cmd);
  static void process(game_element* element, command_line* line);
};

extern const world_type mover_type;
