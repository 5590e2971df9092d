// What the hardware engines need of the textures and of the lights, as a
// table that those modules fill at start: a texture's sizes, its 16-bit and
// 24-bit stores, its repeat word and colour multipliers, the engines' own
// fields in the texture record, and a polygon's flat light. Unfilled entries
// keep defaults that let the engines run alone in the tests (a texture of
// one grey texel, the face's base light). Game thread.
#pragma once

#include <cstdint>

#include "render/hardware/glide_texture_memory.h"

struct texture;
struct polygon_record;

// The OpenGL engine's fields of a texture record.
struct opengl_texture {
  std::uint32_t has_object;  // 1 while the texture object exists
  std::uint32_t name;
};

struct hardware_texture_hooks {
  void (*get_size)(texture* t, std::int32_t* x_size, std::int32_t* y_size);
  // texture::get_pixels: 16-bit 5:5:5 texels with the top bit 0.
  const std::uint16_t* (*get_pixels)(texture* t);
  // texture::get_source_data: 24-bit RGB texels.
  const std::uint8_t* (*get_source_data)(texture* t);
  // texture::is_enabled: 1 when the texture repeats, otherwise it is clamped.
  std::int32_t (*is_enabled)(texture* t);
  // texture::get_color_multipliers: its own factors times the global ones.
  void (*get_color_multipliers)(texture* t, float out[3]);
  glide_texture* (*glide_fields)(texture* t);
  opengl_texture* (*opengl_fields)(texture* t);
  // engine__polygon_light: the flat light of the polygon, each channel 0..
  void (*polygon_light)(polygon_record* polygon, float out[3]);
};

// Takes the non-null entries and keeps the others.
void hardware__set_texture_hooks(const hardware_texture_hooks* hooks);
void hardware__reset_texture_hooks();
const hardware_texture_hooks& hardware__texture_hooks();

// One polygon of the software engine drawn by the Glide engine (additive 0
// or 1; transparency 0..1, 0 opaque; depth 1 with the depth test and
// writes; lit 1 adds the flat-light pass) and its opaque form.
void glide_set_texture_draw(polygon_record* polygon, std::int32_t additive, float transparency, std::int32_t depth,
                            std::int32_t lit);
void glide_set_texture_draw_opaque(polygon_record* polygon);
// The same for the OpenGL engine (nothing without an active camera).
void opengl_set_texture_draw(polygon_record* polygon, std::int32_t additive, float transparency, std::int32_t depth,
                             std::int32_t lit);
void opengl_set_texture_draw_opaque(polygon_record* polygon);
// The OpenGL engine's texture objects.
void opengl_build_texture(texture* t);
void opengl_free_texture(texture* t);
void opengl_use_texture(texture* t);
