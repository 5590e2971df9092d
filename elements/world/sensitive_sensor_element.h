// The sensitive sensor ("erzekelo"): the sensing end of the level's sensors.
// What an acting sensor gives it in a contact (a text command, a force to
// attach or detach) and the game's gravity, when it senses "gravity", it
// relays unchanged to the element of its "cel" line, usually a mover. It
// never acts itself.
#pragma once

#include <cstdint>

#include "elements/world/sensor_element_common.h"

struct sensitive_sensor_element {
  sensor_element_base base;  // the target point is base.link_point

  void construct();
  void destruct();

  static std::int32_t chunk(connect_point* point, command* cmd);
  static std::int32_t class_handler(connect_point* point, command* cmd);
  static std::int32_t default_connect(connect_point* point, command* cmd);
  static std::int32_t sensor_owner(void* owner, command* cmd);
  static void process(game_element* element, command_line* line);
  static void load(sensor_element_base* base, const active_chunk_context* context);
};

extern const world_type sensitive_sensor_type;
