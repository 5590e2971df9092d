// The rotator ("rotator"): turns what rides on it about the three axes of
// its base frame. It sets angles at once, changes turning speeds over a
// time, drives the angles to a target orientation in a timed accelerate,
// cruise and brake motion, or ties the turning speeds to the speed of the
// body that carries it. It sends "on" through one switcher when a rotation
// ends and through another when it is interrupted; a tracking rotation that
// a follower refuses backs off to the rest orientation and tries again.
#pragma once

#include <cstdint>

#include "core/command_line.h"
#include "core/placement.h"
#include "elements/logic/switcher.h"
#include "elements/world/element_type_frame.h"
#include "physics/simple_rotator.h"

struct rotator_element {
  // The running rotation.
  static constexpr std::uint32_t none = 0;
  static constexpr std::uint32_t set_at_once = 1;
  static constexpr std::uint32_t speed_change = 2;
  static constexpr std::uint32_t timed = 3;
  static constexpr std::uint32_t speed_following = 5;
  // The phases of a timed rotation.
  static constexpr std::uint32_t accelerate = 1;
  static constexpr std::uint32_t cruise = 2;
  static constexpr std::uint32_t brake = 3;
  static constexpr std::uint32_t hold = 4;
  // Why a rotation is interrupted.
  static constexpr int refused = 0;
  static constexpr int replaced = 1;
  static constexpr int broken = 2;

  game_element head;
  connect_point follow_point;  // linked with the followed elements' default points
  simple_rotator rotator;
  std::uint32_t fine_refresh;
  std::uint32_t rotation_function;
  std::uint32_t rotation_phase;
  vector rest_angles;
  switcher done_switcher;
  switcher broke_switcher;
  std::uint32_t locked;
  std::int32_t tick_restarts;
  std::uint32_t tracking_enabled;
  std::uint32_t followers_may_refuse;  // kept from the "flags" line
  // A speed change: the target speeds, the change of each tick and the ticks
  // left. A timed rotation: the target angles and the two impulses. Speed
  // following: the ratio rows of X, Y and Z.
  vector target;
  vector impulse;
  vector brake_impulse;
  std::int32_t change_ticks;
  float total_time;  // seconds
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
  // While loading: the base frame being built and the load context.
  placement base_frame;
  const active_chunk_context* loading;

  void construct();
  void destruct();
  void load(const active_chunk_context* context);
  [[noreturn]] void fatal(const char* code, const char* message);

  void set_refresh(float interval) { rotator.set_refresh_time(interval); }
  void refresh_after_speed();
  void refresh_for(float seconds);
  void restart_tick_limited();
  void rotator_begin();
  void rotator_refresh();
  void rotator_done();
  void rotator_broke(int reason);
  void back_off();
  void plan_rotation(float total, float accelerate_ms, float brake_ms, const vector* to);
  void rotate_to(const vector* angles, command_line* line);
  void rotate_to_orientation(const placement* orientation, command_line* line);

  // Handlers.
  static std::int32_t chunk(connect_point* point, command* cmd);
  static std::int32_t class_handler(connect_point* point, command* cmd);
  static std::int32_t default_connect(connect_point* point, command* cmd);
  static std::int32_t rotator_owner(void* owner, command* cmd);
  static std::int32_t body_event(timer_user_record* user, command* cmd);
  static void process(game_element* element, command_line* line);
};

extern const world_type rotator_type;
