/*
 * Holds one table of function pointers through which the renderer reaches projection, textures and
 * face light, so that it runs before other modules register theirs. The table starts as a copy of
 * the constant defaults; setting merges entries into it, resetting copies the defaults back, and
 * readers get a reference to the live table, so later changes show through it.
 */
#include "render/render_hooks.h"

#include <immintrin.h>

#include "render/engine.h"

namespace {

void default_project_point(float out[2], const float point[3]) {
  const float scale = engine.perspective / point[2];
  out[0] = scale * point[0] + static_cast<float>(engine.screen.width) * 0.5f;
  out[1] = static_cast<float>(engine.screen.height) * 0.5f - scale * point[1];
}

// default_project_point's x in four lanes (the same operations).
void default_project_x4(float out[4], const float x[4], const float z[4]) {
  const __m128 scale = _mm_div_ps(_mm_set1_ps(engine.perspective), _mm_loadu_ps(z));
  const __m128 centre = _mm_set1_ps(static_cast<float>(engine.screen.width) * 0.5f);
  _mm_storeu_ps(out, _mm_add_ps(_mm_mul_ps(scale, _mm_loadu_ps(x)), centre));
}

// Red, green and blue 12 of 31.
constexpr std::uint16_t grey_texel = 0x318C;

void default_get_draw_size(texture*, std::int32_t* x_size, std::int32_t* y_size) {
  *x_size = 1;
  *y_size = 1;
}

// With a 1 by 1 size, prepared drawing gets u and v masks of 0, so one static texel serves all
// coordinates.
const std::uint16_t* default_get_draw_pixels(texture*) { return &grey_texel; }

void default_transform_coordinates(float*, float*, texture*) {}

void default_get_face_base_light(float out[3], std::uint32_t packed) {
  const std::int32_t word = static_cast<std::int32_t>(packed);
  // Arithmetic shifts keep each field's sign: 11, 11 and 10 bits from the top, each spanning -4 to
  // just under 4. For example, 0x20000000 >> 21 is 256, giving 1.0.
  out[0] = static_cast<float>(word >> 21) / 256.0f;
  out[1] = static_cast<float>(static_cast<std::int32_t>(packed << 11) >> 21) / 256.0f;
  out[2] = static_cast<float>(static_cast<std::int32_t>(packed << 22) >> 22) / 128.0f;
}

constexpr engine_hooks defaults{default_project_point, default_project_x4, default_get_draw_size,
                                default_get_draw_pixels, default_transform_coordinates, default_get_face_base_light};

engine_hooks hooks = defaults;

}  // namespace

void engine__set_hooks(const engine_hooks* h) {
  if (h->project_point == nullptr && h->get_draw_size == nullptr && h->get_draw_pixels == nullptr &&
      h->transform_coordinates == nullptr && h->get_face_base_light == nullptr) {
    hooks = defaults;
    return;
  }
  if (h->project_point != nullptr) {
    // Both projections change together, even to a null project_x4, so the default four-lane form
    // never stays beside a different project_point.
    hooks.project_point = h->project_point;
    hooks.project_x4 = h->project_x4;
  }
  if (h->get_draw_size != nullptr) hooks.get_draw_size = h->get_draw_size;
  if (h->get_draw_pixels != nullptr) hooks.get_draw_pixels = h->get_draw_pixels;
  if (h->transform_coordinates != nullptr) hooks.transform_coordinates = h->transform_coordinates;
  if (h->get_face_base_light != nullptr) hooks.get_face_base_light = h->get_face_base_light;
}

void engine__reset_hooks() { hooks = defaults; }

const engine_hooks& engine__hooks() { return hooks; }
