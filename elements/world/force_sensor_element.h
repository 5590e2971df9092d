// The force sensor ("erohatas"): a force field. While a sensing partner's
// shape overlaps its own, the partner's body has the element's force among
// its forces; the force points from the sensor (or from the body) toward the
// element named by "irany", with the magnitude "gyorsulas", and may be fixed
// at load, mass-scaled, exclusive or capped at a speed.
// The field never senses anything itself.
#pragma once

#include <cstdint>

#include "elements/world/sensor_element_common.h"
#include "physics/force_record.h"
#include "physics/simple_force.h"

struct force_sensor_element {
  sensor_element_base base;  // the direct point is base.link_point
  simple_force force;        // what partners link to their bodies
  float acceleration;        // per millisecond squared
  float speed_maximum;       // per millisecond; kept for the "flags" line
  std::uint32_t fixed_direction;
  std::uint32_t from_body;
  char direction_chunk[element_text_size];  // "irany"

  void construct();
  void destruct();
  // Points the force from `from` toward the direction chunk.
  void set_force_accelerate(const vector* from);
  void apply_flags(std::int32_t flags);

  static std::int32_t chunk(connect_point* point, command* cmd);
  static std::int32_t class_handler(connect_point* point, command* cmd);
  static std::int32_t default_connect(connect_point* point, command* cmd);
  static std::int32_t sensor_owner(void* owner, command* cmd);
  static std::int32_t force_owner(void* owner, command* cmd);
  static void process(game_element* element, command_line* line);
  static void load(sensor_element_base* base, const active_chunk_context* context);
};

extern const world_type force_sensor_type;
