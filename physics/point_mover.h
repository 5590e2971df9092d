// A point that rides on a body (a mover, a rotator or another point mover)
// at an offset turned by the body's transform, and can move that offset over
// time; to the units riding on it, it is an operator that reports its own
// straight pieces of path like a mover. It is registered in no room list.
#pragma once

#include <cstdint>

#include "core/connect.h"
#include "core/placement.h"
#include "render/scene/room.h"
#include "schedule/event_control.h"

struct point_mover {
  static constexpr std::uint32_t no_place = 0;
  static constexpr std::uint32_t placed_only = 1;
  static constexpr std::uint32_t following = 2;

  owner_callback owner;
  std::uint32_t parent_is_moving;
  std::uint32_t parent_is_transforming;
  std::uint32_t state;
  vector offset;  // in the body's transform frame
  std::uint32_t move_pending;
  vector offset_speed;
  float arrival_time;
  place at;  // the world position at place_time, and its room
  vector speed;
  float place_time;
  float until_time;
  std::uint32_t room_change_pending;
  float room_change_time;
  std::uint32_t in_rooms;  // stays 0
  connect_point room_point;
  connect_point near_rooms_point;
  std::int32_t group;
  std::uintptr_t broadcast_list;
  timer_user_record socket;
  connect_point operator_point;  // peer: the body below
  connect_point follower_point;  // peers: the units riding on this point
  std::uint32_t transform_mode;  // 1: no transform
  placement transform;
  vector transformed_offset;

  void init();
  void release();
  void connect_follower(connect_point* point);
  void set_place(const place* where);
  void get_actual_place(vector* out) const;
  void get_place(place* out) const;
  void get_target(vector* out, float* time) const;
  void set_to_actual();
  void get_actual_offset(vector* out) const;
  // Moves the offset to the target in `time` ms (at least 1).
  void move_to(const vector* target, float time);
  void move_at_speed(const vector* offset_speed, float time);
  void stop();
  void send_to_operator(command* cmd);

  void follow_placed(const place* body, std::uint32_t placed);
  void follow_moving(const vector* body, const vector* body_speed, float until);
  void predict_room_change();
  void notify_followers();
  void compute_transformed_offset();
  void cut_short();
  void start_movement();
  void body_position(vector* out);
  // At the body's position plus the offset turned by the transform.
  void ride_on_body();
  void check_transform(command* cmd);

  static std::int32_t operator_mover(connect_point* point, command* cmd);
  static std::int32_t follower_handler(connect_point* point, command* cmd);
  static std::int32_t event_connect(timer_user_record* user, command* cmd);
};
