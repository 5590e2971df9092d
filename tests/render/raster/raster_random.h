// Random planar faces for the rasteriser tests: parallelograms and
// triangles in camera space with an affine texture mapping, front-facing.
#pragma once

#include <cmath>
#include <random>
#include <vector>

#include "raster_scene.h"

namespace raster_test {

// P = origin + alpha * a + beta * b; uv = uv0 + alpha * uva + beta * uvb.
struct planar_face {
  vec3 origin, a, b;
  float uv0[2], uva[2], uvb[2];
  bool triangle;
  std::vector<vec3> corners;
  std::vector<std::array<float, 2>> uv;
};

struct random_face_spec {
  float z_min, z_max;    // depth of the first corner
  float size;            // edge length in camera units, per unit of depth
  float screen_margin;   // how far outside the screen the first corner may project
  float depth_slope;     // how much the edges may run in z, per unit of length
};

inline float uniform(std::mt19937& r, float lo, float hi) {
  return std::uniform_real_distribution<float>(lo, hi)(r);
}

inline planar_face random_planar_face(std::mt19937& r, const random_face_spec& spec) {
  planar_face f{};
  const float w = static_cast<float>(engine.screen.width);
  const float h = static_cast<float>(engine.screen.height);
  const float z = uniform(r, spec.z_min, spec.z_max);
  const float sx = uniform(r, -spec.screen_margin, w + spec.screen_margin);
  const float sy = uniform(r, -spec.screen_margin, h + spec.screen_margin);
  f.origin = {(sx - w * 0.5f) * z / engine.perspective, (h * 0.5f - sy) * z / engine.perspective, z};
  const float len = spec.size * z;
  auto edge = [&] {
    return vec3{uniform(r, -len, len), uniform(r, -len, len), uniform(r, -spec.depth_slope, spec.depth_slope) * len};
  };
  f.a = edge();
  f.b = edge();
  f.triangle = (r() & 1) != 0;
  for (int i = 0; i < 2; ++i) {
    f.uv0[i] = uniform(r, -64.0f, 64.0f);
    // Many texels across a face, so that drawn frames show their texture.
    f.uva[i] = uniform(r, -600.0f, 600.0f);
    f.uvb[i] = uniform(r, -600.0f, 600.0f);
  }
  auto at = [&](float alpha, float beta) {
    return vec3{f.origin.x + alpha * f.a.x + beta * f.b.x, f.origin.y + alpha * f.a.y + beta * f.b.y,
                f.origin.z + alpha * f.a.z + beta * f.b.z};
  };
  auto uv_at = [&](float alpha, float beta) {
    return std::array<float, 2>{f.uv0[0] + alpha * f.uva[0] + beta * f.uvb[0],
                                f.uv0[1] + alpha * f.uva[1] + beta * f.uvb[1]};
  };
  std::vector<std::array<float, 2>> params;
  if (f.triangle) {
    params = {{0, 0}, {1, 0}, {0, 1}};
  } else {
    params = {{0, 0}, {1, 0}, {1, 1}, {0, 1}};
  }
  for (const auto& p : params) {
    f.corners.push_back(at(p[0], p[1]));
    f.uv.push_back(uv_at(p[0], p[1]));
  }
  if (screen_area(f.corners) < 0.0f) {
    std::swap(f.corners[1], f.corners.back());
    std::swap(f.uv[1], f.uv.back());
  }
  return f;
}

}  // namespace raster_test
