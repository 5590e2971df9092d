// The camera's part of the hardware engines: the camera record the engines
// turn onto the light map's grid while it renders, the active camera's view
// for the OpenGL frustum, and the frame's face draws of the chosen engine.
#include "render/hardware/hardengine_control.h"
#include "render/hardware/hardware_textures.h"
#include "render/scene/camera.h"
#include "render/scene/scene_frame.h"

namespace {

camera* of(void* c) { return static_cast<camera*>(c); }

void read_projection(void* c, hardware_projection* out) {
  const camera* self = of(c);
  out->clip_mode = static_cast<std::int32_t>(self->clip_mode);
  for (int i = 0; i < 4; ++i) {
    out->clip_relative[i] = self->rectangle[i];
    out->clip_screen[i] = static_cast<std::int32_t>(self->screen_rectangle[i]);
  }
  out->centre_x = self->centre_x;
  out->centre_y = self->centre_y;
  out->focus = self->focus;
}

// Back as it was; the near distance stays the one of the light map's focus.
void write_projection(void* c, const hardware_projection* in) {
  camera* self = of(c);
  self->clip_mode = static_cast<std::uint32_t>(in->clip_mode);
  for (int i = 0; i < 4; ++i) {
    self->rectangle[i] = in->clip_relative[i];
    self->screen_rectangle[i] = static_cast<float>(in->clip_screen[i]);
  }
  self->centre_x = in->centre_x;
  self->centre_y = in->centre_y;
  self->focus = in->focus;
  self->inverse_focus = 1.0f / in->focus;
}

void set_focus(void* c, float focus) { of(c)->set_focus(focus); }
void set_rectangle_clip(void* c, std::int32_t left, std::int32_t top, std::int32_t right, std::int32_t bottom,
                        std::int32_t centre_x, std::int32_t centre_y) {
  of(c)->set_rectangle_clip(left, top, right, bottom, centre_x, centre_y);
}
void set_room_window_for_clip(void* c) { of(c)->set_room_window_for_clip(); }

hardware_camera record_of(camera* c) {
  return hardware_camera{c, read_projection, write_projection, set_focus, set_rectangle_clip, set_room_window_for_clip};
}

void save_projection(camera* c) {
  const hardware_camera view = record_of(c);
  hardengine_control.save_projection(&view);
}
void restore_projection(camera* c) {
  const hardware_camera view = record_of(c);
  hardengine_control.restore_projection(&view);
}

// The focus is the one of the light map view: OpenGL's frame begins before
// the camera renders, when the camera holds its own rectangle and focus
// again, and a frustum of the light map's width at that focus would show
// only the middle of the view (light map width / view width of it). While
// the camera renders the light map view the factor is 1.
std::int32_t active_camera_view(float* near_distance, float* focus) {
  const camera* c = scene_frame.active_camera;
  if (c == nullptr) return 0;
  *near_distance = c->near_distance;
  *focus = c->focus;
  const float view_width = c->rectangle[2] - c->rectangle[0];
  if (hardengine_control.is_on() && view_width > 0.0f) {
    std::int32_t w = 0, h = 0;
    hardengine_control.light_map_size(&w, &h);
    *focus = c->focus * static_cast<float>(w) / view_width;
  }
  return 1;
}

std::int32_t engine_on() { return hardengine_control.is_on() ? 1 : 0; }

void draw_opaque(polygon_record* polygon) {
  if (hardengine_control.engine == 1) glide_set_texture_draw_opaque(polygon);
  if (hardengine_control.engine == 2) opengl_set_texture_draw_opaque(polygon);
}
void draw(polygon_record* polygon, std::int32_t additive, float transparency, std::int32_t depth, std::int32_t lit) {
  if (hardengine_control.engine == 1) glide_set_texture_draw(polygon, additive, transparency, depth, lit);
  if (hardengine_control.engine == 2) opengl_set_texture_draw(polygon, additive, transparency, depth, lit);
}

}  // namespace

void camera_register_hardware() {
  hardware_active_camera_view = active_camera_view;
  scene_frame_hooks hardware{};
  hardware.hardware_engine_on = engine_on;
  hardware.set_texture_draw_opaque = draw_opaque;
  hardware.set_texture_draw = draw;
  hardware.save_projection = save_projection;
  hardware.restore_projection = restore_projection;
  scene_frame_register_hardware(&hardware);
  // A frame already set up takes them too.
  scene_frame.hooks.hardware_engine_on = engine_on;
  scene_frame.hooks.set_texture_draw_opaque = draw_opaque;
  scene_frame.hooks.set_texture_draw = draw;
  scene_frame.hooks.save_projection = save_projection;
  scene_frame.hooks.restore_projection = restore_projection;
}
