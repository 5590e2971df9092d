// A body that turns about the three axes of a base placement at set turning
// speeds, in whole ticks of its own, and reports each new orientation to the
// units that turn with it; before a turn it can ask them whether the new
// orientation is free, and in carry mode the trial also moves the bodies
// they hold. It can ride on an operator whose transform it combines.
#pragma once

#include <cstdint>

#include "core/connect.h"
#include "core/placement.h"
#include "render/scene/room.h"
#include "schedule/event_control.h"

struct simple_rotator {
  std::uint32_t active;
  owner_callback owner;
  timer_user_record socket;
  placement base;
  placement base_inverse;
  connect_point operator_point;
  std::uint32_t operator_mode;  // 1: none
  placement operator_transform;
  std::uint32_t follow_operator_transform;
  vector angles;  // degrees about the base's x, y, z, each within -180..180
  float time_base;
  float refresh_time;
  float next_tick_time;
  vector turn_speeds;  // degrees per millisecond
  std::uint32_t locks;  // bit 0 x, bit 1 y, bit 2 z
  std::uint32_t place_override;
  place override_place;
  std::uint32_t place_notify_pending;
  std::uint32_t check_followers;
  connect_point follower_point;
  std::uint32_t report_refusal;
  std::uint32_t carry;
  std::uint32_t trial_in_progress;

  void init();
  void release();
  void set_transform(const placement* p);
  void set_angles(const vector* a) { angles = *a; }
  void set_turn_speed(const vector* s) { turn_speeds = *s; }
  void clear_turn_speed() { vector::zero(&turn_speeds); }
  void set_locks(std::int32_t x, std::int32_t y, std::int32_t z);
  void get_locks(std::int32_t* x, std::int32_t* y, std::int32_t* z) const;
  void set_refresh_time(float t) { refresh_time = t; }
  void restart_tick();
  void add_turn_impulse(const vector* impulse);
  void set_place(const place* where);
  void get_place(place* out);
  // Fatal (E4225) before a base placement is set.
  void get_actual_transform(std::uint32_t* mode, placement* out);
  void connect_follower(connect_point* point);
  void send_to_operator(command* cmd);

  void plan_turn(vector* acceleration, std::int32_t* accelerate_ticks, std::int32_t* cruise_ticks,
                 vector* brake_acceleration, std::int32_t* brake_ticks, float total_time, float accelerate_time,
                 float brake_time, const vector* target) const;
  void turn_speed_to_reach(vector* acceleration, std::int32_t* ticks, float time, const vector* wanted) const;

  void tick();
  // 1 when an angle changed.
  std::int32_t advance_angles();
  void transform_step();
  void operator_trial(command* cmd);

  static std::int32_t operator_mover(connect_point* point, command* cmd);
  static std::int32_t follower_handler(connect_point* point, command* cmd);
  static std::int32_t event_connect(timer_user_record* user, command* cmd);
};

// The angle within -180..180 (those two kept), however far outside it lies.
float wrap_angle(float degrees);
