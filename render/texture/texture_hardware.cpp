// The textures' part of the hardware engines, both ways: the engines read a
// texture's sizes, stores, repeat word and multipliers and keep their own
// fields in its two slots; the texture builds and drops those copies.
#include <new>

#include "render/engine.h"
#include "render/hardware/glide_texture_memory.h"
#include "render/hardware/hardengine_control.h"
#include "render/hardware/hardware_textures.h"
#include "render/raster/span_light.h"
#include "render/texture/texture.h"

static_assert(sizeof(glide_texture) <= sizeof(texture::glide_slot), "the Glide fields fit the texture's slot");
static_assert(sizeof(opengl_texture) <= sizeof(texture::opengl_slot), "the OpenGL fields fit the texture's slot");
static_assert(alignof(glide_texture) <= alignof(std::uintptr_t) && alignof(opengl_texture) <= alignof(std::uintptr_t));

namespace {

// A polygon without a face texture is drawn with one grey texel.
const std::uint16_t grey_texel = 0x4210;
const std::uint8_t grey_source[3] = {128, 128, 128};
glide_texture untextured_glide = glide_one_texel(&grey_texel);
opengl_texture untextured_opengl = {};

glide_texture* glide_fields(texture* t) {
  return t != nullptr ? std::launder(reinterpret_cast<glide_texture*>(t->glide_slot)) : &untextured_glide;
}
opengl_texture* opengl_fields(texture* t) {
  return t != nullptr ? std::launder(reinterpret_cast<opengl_texture*>(t->opengl_slot)) : &untextured_opengl;
}

void size_of(texture* t, std::int32_t* x, std::int32_t* y) {
  if (t == nullptr) {
    *x = *y = 1;
    return;
  }
  t->get_size(x, y);
}
const std::uint16_t* pixels_of(texture* t) { return t != nullptr ? t->get_pixels() : &grey_texel; }
const std::uint8_t* source_of(texture* t) { return t != nullptr ? t->get_source_data() : grey_source; }
std::int32_t repeats(texture* t) { return t != nullptr ? t->is_enabled() : 1; }
void multipliers_of(texture* t, float out[3]) {
  if (t == nullptr) {
    out[0] = out[1] = out[2] = 1.0f;
    return;
  }
  t->get_color_multipliers(out);
}
void flat_light_of(polygon_record* polygon, float out[3]) { engine__polygon_light(out, polygon); }

void init_glide(texture* t) {
  glide_texture* fields = new (t->glide_slot) glide_texture{};
  glide_build_texture(fields, t->x_size, t->y_size);
  fields->pixels = t->get_pixels();
}
void init_opengl(texture* t) {
  new (t->opengl_slot) opengl_texture{};
  opengl_build_texture(t);
}
void drop_glide(texture* t) { glide_free_texture_of(glide_fields(t)); }
void drop_opengl(texture* t) { opengl_free_texture(t); }
std::int32_t hardware_draws() { return hardengine_control.is_on() ? 1 : 0; }

void drop_every_copy() {
  // The texel of faces without a texture has its copies as the textures do.
  glide_free_texture_of(&untextured_glide);
  opengl_free_texture(nullptr);
  // Nothing before the texture device is set up.
  if (texture_device::state.general_pool == nullptr) return;
  texture::drop_all_copies();
}

}  // namespace

void texture_register_hardware() {
  const hardware_texture_hooks engines = {size_of,        pixels_of,    source_of,     repeats,
                                          multipliers_of, glide_fields, opengl_fields, flat_light_of};
  hardware__set_texture_hooks(&engines);
  texture_hardware = texture_hardware_hooks{init_glide, init_opengl, drop_glide, drop_opengl, hardware_draws};
  hardware_drop_all_texture_copies = drop_every_copy;
}
