// The light device: one dynamic scene light carried through the world on a
// mover, as a member of a larger unit (a particle). Its carrier, a contain
// mover of group 0, stands in the rooms that the light reaches; whenever
// one of them is drawn the light takes the carrier's place, the owner is
// told msg_effect_light and the light is entered into the frame's list.
// It owns its copy of the light and allocates nothing. Game thread only.
#pragma once

#include <cstdint>

#include "core/connect.h"
#include "core/vector.h"
#include "physics/contain_mover.h"
#include "render/scene/scene_light.h"

struct light_device {
  owner_callback owner;    // set by the holder before construct
  std::uint32_t light_on;  // 1: entered into the frame's light list on drawing
  std::uint32_t has_light;
  scene_light light;       // the own copy; position and room follow the carrier
  contain_mover carrier;   // the light's sphere in the rooms' lists

  void construct();
  void destruct();
  // Links the mover's point and the carrier's operator point both ways.
  void connect_operator(connect_point* mover_point);
  connect_point* get_operator_point() { return &carrier.operator_point; }
  // Copies the record (the source may go away afterwards).
  void set_light_record(const scene_light* source);
  // The light of the light2 chunk of that name (E1001, E4009).
  void set_light(const char* name);
  void set_color(const vector* rgb) { light.color = *rgb; }
  void get_color(vector* rgb) const { *rgb = light.color; }
  void set_radius(float r);
  float get_radius() const { return carrier.get_radius(); }
  // 1 clears the light's flag 2 (no shadows); any other value sets it.
  void set_flag_2(std::uint32_t value);
  void update_place();
  void sync_place();
  void frame_step();

  static std::int32_t contain_mover_owner(void* owner, command* cmd);
};
