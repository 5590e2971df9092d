// The point lights of a scene: the record, its flags and its small
// operations, and the light passes that the scene control calls each frame
// and when a scene's static lights are precalculated or deleted.
// The passes themselves are render/light/'s.
#pragma once

#include <cstdint>

#include "core/vector.h"

struct room;

struct scene_light {
  // Flags.
  static constexpr std::uint32_t entered = 1;      // in one of this frame's light lists
  static constexpr std::uint32_t no_shadows = 2;
  static constexpr std::uint32_t static_light = 4; // precalculated when the scene is loaded
  static constexpr std::uint32_t switched_off = 8;
  static constexpr std::uint32_t two_sided = 16;
  static constexpr std::uint32_t shadows_due = 32;  // this frame

  std::uint32_t flags;
  vector position;
  room* in_room;
  vector view_position;
  float radius;
  vector color;
  void* static_effect;

  // Flags 0, radius 0, no static effect; the rest is the loader's.
  void init();
  void set_color(const vector* rgb, float intensity);
  // The colour divided by its largest channel and that channel (1.0 and the
  // colour itself when no channel is above 0).
  void get_color(vector* rgb, float* intensity) const;
  // Keeps bits 1 to 4.
  void end_frame() { flags &= 0x1E; }
  // Whether the light can matter for this frame: its sphere seen through the
  // windows by which the room being drawn was reached.
  std::int32_t reaches_view();

  // A copy of the template from the general scene pool, and its release.
  static scene_light* create(const scene_light* templ);
  static void destroy(scene_light* light);
  // What the software engine reads when it lights a polygon.
  static void get_raw_color(vector* out, const scene_light* light) { *out = light->color; }
  static void get_view_position(vector* out, const scene_light* light) { *out = light->view_position; }
  static float get_radius(const scene_light* light) { return light->radius; }
};

// A light without its static light effect; a room's static lights cleared
// (light count 0). The light passes themselves are render/light/'s.
void light_clear_static_light_effect(scene_light* light);
void room_clear_static_light_list(room* r);
