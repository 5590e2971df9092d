// The moving body of everything that moves freely: one point that moves in a
// straight line at constant speed between its ticks, changes its speed only
// at a tick (from the forces gathered in a force record) or by an explicit
// speed, and keeps its room right by queuing an event at the exact time its
// path crosses a room window. No collision here: the contain movers of the
// body's excluders and sensors follow it through the operator point.
#pragma once

#include <cstddef>
#include <cstdint>

#include "core/connect.h"
#include "core/placement.h"
#include "physics/end_watch.h"
#include "physics/force_record.h"
#include "physics/transform_request.h"
#include "render/scene/room.h"
#include "schedule/event_control.h"

// The speed tolerance of a locked body.
constexpr float simple_mover_lock_tolerance = 0.01f;

struct simple_mover {
  std::uint32_t active;
  owner_callback owner;  // filled in by the owner; init does not touch it
  timer_user_record socket;
  place at;  // the position at position_time, and the room that holds it
  float position_time;
  std::uint32_t in_tick;
  float next_tick_time;
  float tick_interval;
  float refresh_time;
  vector speed;  // units per millisecond
  vector force_sum;
  connect_point force_point;
  std::uint32_t room_change_pending;
  float room_change_time;
  mass_record mass;
  std::uint32_t notify_pending;
  std::uint32_t moved;
  std::uint32_t placed;
  connect_point operator_point;
  std::uint32_t speed_locked;
  std::uint32_t transform_pending;
  placement transform;
  std::uintptr_t transform_source;
  // The guards of the steps under way that call out (the owner, the forces,
  // the followers): an owner may release the body there and free it.
  end_watch* watches;

  void init();
  void release();
  void disable();
  void set_position(const place* where);
  void set_speed(const vector* v);
  void stop();
  // A mass of exactly 0 is refused (E4218): a mass-scaled force would divide by it.
  void set_mass(float m);
  void set_mass_minus_one();
  void set_friction(float f);
  void set_impulse_loss(float f);
  void set_material(std::uint32_t id);
  void set_refresh_time(float t);
  void restart_tick();
  void update_position();
  void get_speed(vector* out) const { *out = speed; }
  void get_speed_and_tick(vector* out, float* tick) const {
    *out = speed;
    *tick = next_tick_time;
  }
  void get_position(vector* out) const;
  void get_place(place* out) const;
  void position_at(vector* out, float time) const;
  void get_next_tick_position(vector* out, float* time) const;
  void connect_operator(connect_point* point);

  // Movement planning in whole ticks of refresh_time.
  void plan_path(vector* acceleration, std::int32_t* accelerate_ticks, std::int32_t* cruise_ticks,
                 vector* brake_acceleration, std::int32_t* brake_ticks, float total_time, float accelerate_time,
                 float brake_time, const vector* target) const;
  void speed_to_reach(vector* acceleration, std::int32_t* ticks, float time, const vector* wanted) const;

  // The steps the events run.
  void tick();
  void notify_operator();
  void change_room(room* next);
  void collect_forces();
  void predict_room_change();
  void schedule_notify();
  void send_mass_record();

  static std::int32_t operated_mover(connect_point* point, command* cmd);
  static std::int32_t force_connect(connect_point* point, command* cmd);
  static std::int32_t event_connect(timer_user_record* user, command* cmd);
};
