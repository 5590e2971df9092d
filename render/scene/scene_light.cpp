/*
 * Converts a light's colour between an rgb and intensity pair and their stored product, and tests
 * its sphere against the current room in camera coordinates.
 */
#include "render/scene/scene_light.h"

#include "core/placement.h"
#include "render/scene/camera.h"
#include "render/scene/room.h"
#include "render/scene/scene_frame.h"

void scene_light::init() {
  flags = 0;
  radius = 0.0f;
  static_effect = nullptr;
}

void scene_light::set_color(const vector* rgb, float intensity) {
  color = vector{intensity * rgb->x, intensity * rgb->y, intensity * rgb->z};
}

void scene_light::get_color(vector* rgb, float* intensity) const {
  float m = color.x;
  if (color.y > m) m = color.y;
  if (color.z > m) m = color.z;
  if (m > 0.0f) {
    // A stored {2, 1, 0.5} yields intensity 2 and rgb {1, 0.5, 0.25}.
    const float k = 1.0f / m;
    *intensity = m;
    *rgb = vector{color.x * k, color.y * k, color.z * k};
  } else {
    *intensity = 1.0f;
    *rgb = color;
  }
}

std::int32_t scene_light::reaches_view() {
  // The result stays in the light for get_view_position; active_camera must be set first.
  placement::to_world(&view_position, &position, &scene_frame.active_camera->view);
  vector cone;
  float cone_radius;
  sphere_to_distance_100(&cone, &cone_radius, &view_position, &radius);
  return scene_frame.current_room->is_sphere_visible(&view_position, radius, &cone, cone_radius);
}
