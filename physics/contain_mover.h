// The presence of a body in the rooms of the scene: a bounding sphere and a
// group (0 to 7, the point of each room's connector that the body joins),
// kept registered in the rooms that the sphere reaches at rest or sweeps
// while it moves, so that a command can be sent to every body of a group
// near a place. Either follows an operator (a mover) or holds a static
// place of its own. No collision tests here.
#pragma once

#include <cstdint>

#include "core/connect.h"
#include "physics/end_watch.h"
#include "render/scene/room.h"

struct contain_mover {
  owner_callback owner;
  std::uint32_t parent_is_moving;
  std::uint32_t parent_is_transforming;
  std::uint32_t position_known;
  std::uint32_t is_static;
  place static_place;
  connect_point room_point;        // point `group` of the own room's connector
  connect_point near_rooms_point;  // point `group` of the other rooms reached
  std::int32_t group;              // -1: no room
  std::uintptr_t broadcast_list;   // records of the broadcasts under way (connect chain pool)
  float radius;
  connect_point operator_point;    // peer: the body's mover
  end_watch* watches;              // the guards of calls to the owner that may end it

  void init();
  void release();
  void leave_rooms();
  void set_radius(float r);
  float get_radius() const { return radius; }
  // 0 or 1; another value is fatal (E4206, E4207).
  void select_parent_is_moving(std::uint32_t on);
  void select_parent_is_transforming(std::uint32_t on);
  void set_group_0() { set_group(0); }
  void set_group_1() { set_group(1); }
  void set_group(std::int32_t g);
  void set_static_place(const place* where);
  void get_place(place* out);
  void get_position(vector* out);
  void get_speed(vector* out);
  // Following: the command goes to the mover; static: answered here.
  void send_to_operator(command* cmd);
  // To every body of the same group in the rooms this body is registered
  // in, each body once.
  void send_to_rooms(command* record);
  void refresh();
  void register_at(const place* where);

  static std::int32_t operator_mover(connect_point* point, command* cmd);
  static std::int32_t room_handler(connect_point* point, command* cmd);
  static std::int32_t near_rooms_handler(connect_point* point, command* cmd);
};
