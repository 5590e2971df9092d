/*
 * Holds the scene's ambient light, which is added to each decoded face colour, and the offset
 * derived from it.
 */
#include "render/light/ambient_light.h"

#include "render/scene/packed_color.h"

namespace {
vector ambient{0.0f, 0.0f, 0.0f};
float ambient_offset = 0.0f;
vector base_light{0.0f, 0.0f, 0.0f};
}  // namespace

void set_ambient_light(const vector* rgb) {
  ambient = *rgb;
  // Ambient 0.5 in each channel gives 1.5 x -0.2 = -0.3.
  ambient_offset = (rgb->x + rgb->y + rgb->z) * -0.2f;
}

const vector& get_ambient_light() { return ambient; }

float get_ambient_offset() { return ambient_offset; }

const vector* get_face_base_light(std::uint32_t packed) {
  vector c;
  decode_packed_color(&c, packed);
  // Not clamped: 0.8 plus 0.5 stays 1.3.
  base_light = vector{c.x + ambient.x, c.y + ambient.y, c.z + ambient.z};
  return &base_light;
}

void apply_ambient_offset(float* out, float value) {
  float v = value + ambient_offset;
  if (v < 0.0f) v = 0.0f;
  if (v > 1.0f) v = 1.0f;
  *out = v;
}
