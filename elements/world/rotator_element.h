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
#include "elements/world/timed_motion.h"
#include "physics/simple_rotator.h"

struct rotator_element {
  // The running rotation: the motion's functions and the rotator's own.
  static constexpr std::uint32_t none = timed_motion::none;
  static constexpr std::uint32_t set_at_once = 1;
  static constexpr std::uint32_t speed_change = timed_motion::speed_change;
  static constexpr std::uint32_t timed = timed_motion::timed;
  static constexpr std::uint32_t speed_following = 5;
  // The phases of a timed rotation.
  static constexpr std::uint32_t accelerate = timed_motion::accelerate;
  static constexpr std::uint32_t cruise = timed_motion::cruise;
  static constexpr std::uint32_t brake = timed_motion::brake;
  static constexpr std::uint32_t hold = timed_motion::hold;
  // Why a rotation is interrupted.
  static constexpr int refused = timed_motion::obstructed;
  static constexpr int replaced = timed_motion::replaced;
  static constexpr int broken = timed_motion::broken;

  game_element head;
  connect_point follow_point;  // linked with the followed elements' default points
  simple_rotator rotator;
  std::uint32_t fine_refresh;
  vector rest_angles;
  // The rotation: its function and phase, the done and broke switchers, the
  // lock, the tick-restart credit, tracking and the plan. Speed following
  // keeps its ratio rows of X, Y and Z in the target and the two impulses.
  timed_motion motion;
  float total_time;  // seconds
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
  void rotator_begin();
  void rotator_refresh();
  void rotator_done();
  void rotator_broke(int reason);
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
