// The lens flare effect kind and its flares. Each "create" makes a flare, a
// unit of its own from the typed pool that follows a point of the world (an
// element's mover or place) with a copy of the flare object. At every
// drawing the copy is put into the camera's own coordinates at the followed
// point, scaled by its depth so that it keeps one size on the screen, and
// hidden while the point is nearer than the near clip. Game thread only.
#pragma once

#include <cstdint>

#include "core/command_line.h"
#include "core/connect.h"
#include "elements/generators/effects/object_device.h"

struct game_effect_main;

// The kind's text-command function (the effect host's process function).
void process_lens_flare_effect(game_effect_main* host, command_line* line);

// The factor from depth to the scale of a flare's axes.
constexpr float lens_flare_depth_scale = 0.01f;

struct lens_flare {
  connect_point effect_point;  // linked both ways with the host's effect point
  std::uint32_t on;            // the "on" word given with the object; nothing reads it
  connect_point follow_point;  // linked with the followed element's default point
  object_device object;

  void construct();
  void destruct();
  // The piece into camera space at the followed point, or hidden.
  void place_in_view();

  static std::int32_t class_handler(connect_point* point, command* cmd);
  static std::int32_t effect_connect(connect_point* point, command* cmd);
  static std::int32_t object_owner(void* owner, command* cmd);
};
