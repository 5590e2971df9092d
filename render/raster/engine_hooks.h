// What the software engine needs of the modules above it (the camera's
// projection, the textures' draw pixels and coordinate animation, the face
// base light), as a table that those modules fill at start. Unfilled entries
// keep headless defaults: the engine runs alone in the tests.
#pragma once

#include <cstdint>

struct texture;

struct engine_hooks {
  // The active camera's projection of a camera-space point (x, y, z) to the
  // screen: out x = focus / z * x + centre x, out y = centre y - focus / z * y.
  // Default: the engine's perspective about the screen's centre.
  void (*project_point)(float out[2], const float point[3]);
  // texture::get_draw_size and texture::get_draw_pixels (16-bit 5:5:5
  // texels, the width and height powers of two). Default: one grey texel.
  void (*get_draw_size)(texture* t, std::int32_t* x_size, std::int32_t* y_size);
  const std::uint16_t* (*get_draw_pixels)(texture* t);
  // texture::transform_coordinates: the animation of (u, v). Default: none.
  void (*transform_coordinates)(float* u, float* v, texture* t);
  // get_face_base_light: the decoded packed ambient plus the global
  // ambient. Default: the decoded word alone.
  void (*get_face_base_light)(float out[3], std::uint32_t packed);
};

// Takes the non-null entries of the table and keeps the others, so that each
// module registers only its own; a table of nulls only brings back every
// default (as engine__reset_hooks).
void engine__set_hooks(const engine_hooks* hooks);
// Every entry back to its default.
void engine__reset_hooks();
const engine_hooks& engine__hooks();
