// The collision participant of a room's static geometry: one unit per room
// of the scene in force, registered in the room's list of excluders, that
// tests every broadcast against the room's static objects and its closed
// windows, refuses placements that would overlap them, and stands in
// contact resolution as an immovable body. Its model list lives in the collision scratch arena.
#pragma once

#include <cstdint>

#include "core/connect.h"
#include "core/vector.h"
#include "physics/contact_resolution.h"
#include "physics/force_record.h"
#include "schedule/event_control.h"

struct room;
struct room_window_record;
struct static_model_list;

struct room_excluder_model {
  static_model_list* model;  // turned by the object's placement axes
  vector position;           // the base point of the object's placement
  std::uint32_t material;
  // A part of one of the room's windows, facing into the room: a wall only
  // while the window is closed. Null for the room's static objects.
  const room_window_record* window;
};

struct room_excluder {
  connect_point control_point;  // linked with the scene device's room point
  timer_user_record timer;
  room* in_room;
  connect_point room_list_point;
  connect_point near_rooms_point;  // only ever disconnected
  std::int32_t group;
  std::uintptr_t broadcast_list;
  connect_point excluding_point;
  std::uint32_t model_count;
  room_excluder_model* models;
  connect_point model_point;
  mass_record mass;
  rest_counter rest;

  static room_excluder* create();
  void init();
  void set_room(room* r);
  void do_room_modell_list();
  void detach();

  static std::int32_t control(connect_point* point, command* cmd);
  static std::int32_t event_connect(timer_user_record* user, command* cmd);
  static std::int32_t excluding_connect(connect_point* point, command* cmd);
  static std::int32_t room_list(connect_point* point, command* cmd);
  static std::int32_t near_rooms(connect_point* point, command* cmd);
  static std::int32_t modell_control(connect_point* point, command* cmd);
};

std::int32_t room_excluder_control(connect_point* point, command* cmd);

// The scene device's hook: one room excluder for the room, linked with the
// device's room point.
void room_excluder_attach(room* r, connect_point* room_point);
