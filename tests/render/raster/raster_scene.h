// Test scenes for the software rasteriser: faces built by hand over camera
// points with their projection, hand-made textures behind the engine hooks,
// a brute-force per-pixel reference of the span buffer's edge and depth
// rules, and PNG output of rendered screens into the build folder.
#pragma once

#include <gtest/gtest.h>
#include <unistd.h>

#include <array>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <random>
#include <string>
#include <vector>

#include "core/report.h"
#include "render/raster/add_polygon.h"
#include "render/engine.h"
#include "render/face.h"
#include "render/raster/clip.h"
#include "render/render_hooks.h"
#include "render/raster/span_buffer.h"
#include "tests/render/headless_engine.h"

namespace raster_test {

struct vec3 {
  float x, y, z;
};

// A texture made by hand: width and height powers of two, 5:5:5 texels.
struct test_texture {
  std::int32_t x_size;
  std::int32_t y_size;
  std::vector<std::uint16_t> texels;
};

inline texture* as_texture(test_texture* t) { return reinterpret_cast<texture*>(t); }

inline void hook_size(texture* t, std::int32_t* x, std::int32_t* y) {
  const auto* tt = reinterpret_cast<const test_texture*>(t);
  *x = tt->x_size;
  *y = tt->y_size;
}

inline const std::uint16_t* hook_pixels(texture* t) { return reinterpret_cast<const test_texture*>(t)->texels.data(); }

inline void install_texture_hooks() {
  engine_hooks h{};
  h.get_draw_size = hook_size;
  h.get_draw_pixels = hook_pixels;
  engine__set_hooks(&h);
}

inline void reset_hooks() { engine__reset_hooks(); }

// The packed ambient word of (1, 1, 1): full light.
constexpr std::uint32_t full_light = 256u << 21 | 256u << 10 | 128u;

inline std::uint32_t packed_light(float r, float g, float b) {
  const auto ri = static_cast<std::int32_t>(r * 256.0f);
  const auto gi = static_cast<std::int32_t>(g * 256.0f);
  const auto bi = static_cast<std::int32_t>(b * 128.0f);
  return static_cast<std::uint32_t>(ri) << 21 | (static_cast<std::uint32_t>(gi) & 0x7FFu) << 10 |
         (static_cast<std::uint32_t>(bi) & 0x3FFu);
}

// The points of one piece and its faces; faces are reserved up front so that
// the engine's face pointers stay valid.
struct scene {
  std::vector<float> points;
  std::vector<float> projected;
  std::vector<face> faces;
  scene() { faces.reserve(4096); points.reserve(4096 * 15); projected.reserve(4096 * 10); }

  std::uint32_t add_point(vec3 p) {
    const auto index = static_cast<std::uint32_t>(points.size() / 3);
    points.push_back(p.x);
    points.push_back(p.y);
    points.push_back(p.z);
    // The camera's projection about the screen centre (the engine's default).
    const float scale = engine.perspective / p.z;
    projected.push_back(scale * p.x + static_cast<float>(engine.screen.width) * 0.5f);
    projected.push_back(static_cast<float>(engine.screen.height) * 0.5f - scale * p.y);
    return index * 12;
  }

  // Corners in order; three corners make a triangle (the third repeated).
  face& add_face(const std::vector<vec3>& corners, const std::vector<std::array<float, 2>>& uv, test_texture* t,
                 std::uint32_t ambient = full_light) {
    face f{};
    f.face_texture = t != nullptr ? as_texture(t) : nullptr;
    f.ambient = ambient;
    f.brightness_resistance = 1.0f;
    for (std::size_t i = 0; i < 4; ++i) {
      const std::size_t c = i < corners.size() ? i : corners.size() - 1;
      f.vertices[i] = add_point(corners[c]);
      f.texel[i][0] = uv[c][0];
      f.texel[i][1] = uv[c][1];
    }
    f.normal_offset = add_point({0.0f, 0.0f, -1.0f});
    faces.push_back(f);
    return faces.back();
  }
};

// Signed area of the projected corners; positive is clockwise on the screen.
inline float screen_area(const std::vector<vec3>& corners) {
  float sum = 0.0f;
  for (std::size_t i = 0; i < corners.size(); ++i) {
    const vec3& a = corners[i];
    const vec3& b = corners[(i + 1) % corners.size()];
    const float ax = a.x / a.z, ay = -a.y / a.z, bx = b.x / b.z, by = -b.y / b.z;
    sum += ax * by - bx * ay;
  }
  return sum;
}

// A copy of a clipped polygon's vertex run.
using vertex_run = std::vector<polygon_vertex>;

inline vertex_run vertices_of(const polygon_record* p) { return vertex_run(p->vertex_begin, p->vertex_end); }

// The row's span of a clipped polygon by the span buffer's rules, found from
// the edges that cover the row (no walkers): the left edge runs backwards
// through the vertex run, the right edge forwards.
struct row_span {
  bool covered;
  std::int32_t left_x, right_x;
  float left_w, right_w;
};

inline row_span reference_row(const vertex_run& v, std::int32_t y) {
  row_span r{false, 0, 0, 0.0f, 0.0f};
  const std::int32_t n = static_cast<std::int32_t>(v.size());
  const polygon_vertex* lp = nullptr;
  const polygon_vertex* lq = nullptr;
  const polygon_vertex* rp = nullptr;
  const polygon_vertex* rq = nullptr;
  for (std::int32_t i = 0; i < n; ++i) {
    const polygon_vertex& p = v[i];
    const polygon_vertex& back = v[(i + n - 1) % n];
    const polygon_vertex& forward = v[(i + 1) % n];
    if (lp == nullptr && clip__round(p.screen_y) <= y && y < clip__round(back.screen_y)) {
      lp = &p;
      lq = &back;
    }
    if (rp == nullptr && clip__round(p.screen_y) <= y && y < clip__round(forward.screen_y)) {
      rp = &p;
      rq = &forward;
    }
  }
  if (lp == nullptr || rp == nullptr) {
    return r;
  }
  const float centre = static_cast<float>(y) + 0.5f;
  auto edge = [&](const polygon_vertex* p, const polygon_vertex* q, float& x, float& w) {
    const float dy = q->screen_y - p->screen_y;
    const float slope = (q->screen_x - p->screen_x) / dy;
    const float pw = engine.perspective / p->camera_z;
    const float wslope = (engine.perspective / q->camera_z - pw) / dy;
    const float s = centre - p->screen_y;
    x = p->screen_x + slope * s;
    w = pw + wslope * s;
  };
  float xl, wl, xr, wr;
  edge(lp, lq, xl, wl);
  edge(rp, rq, xr, wr);
  const long lx = std::max<long>(clip__round(xl), 0);
  const long rx = std::min<long>(std::max<long>(clip__round(xr), 0) - 1, engine.screen.width - 1);
  if (rx < lx) {
    return r;
  }
  r.covered = true;
  r.left_x = static_cast<std::int32_t>(lx);
  r.right_x = static_cast<std::int32_t>(rx);
  if (lx == rx) {
    r.left_w = r.right_w = (wl + wr) * 0.5f;
  } else {
    r.left_w = wl;
    r.right_w = wr;
  }
  return r;
}

inline float reference_depth(const row_span& r, std::int32_t x) {
  return r.left_w + (r.right_w - r.left_w) * engine.reciprocal_table[r.right_x - r.left_x] *
                        static_cast<float>(x - r.left_x);
}

// The folder of the running test program (the build folder).
inline std::string build_folder() {
  char path[4096];
  const ssize_t n = readlink("/proc/self/exe", path, sizeof path - 1);
  if (n <= 0) {
    return ".";
  }
  path[n] = '\0';
  std::string s(path);
  return s.substr(0, s.find_last_of('/'));
}

// Writes the engine screen as name.png into the build folder.
inline void write_png(const std::string& name) {
  const engine_screen& s = engine.screen;
  std::vector<unsigned char> rgb;
  rgb.reserve(static_cast<std::size_t>(s.width) * s.height * 3);
  auto channel = [](std::uint32_t pixel, std::uint32_t mask) {
    if (mask == 0) return static_cast<unsigned char>(0);
    const int shift = __builtin_ctz(mask);
    const std::uint32_t top = mask >> shift;
    return static_cast<unsigned char>(((pixel & mask) >> shift) * 255u / top);
  };
  for (std::int32_t y = 0; y < s.height; ++y) {
    for (std::int32_t x = 0; x < s.width; ++x) {
      const std::uint8_t* p = s.pixels + static_cast<std::intptr_t>(y) * s.bytes_per_row + x * s.bytes_per_pixel;
      std::uint32_t pixel = 0;
      std::memcpy(&pixel, p, static_cast<std::size_t>(s.bytes_per_pixel));
      rgb.push_back(channel(pixel, s.red_mask));
      rgb.push_back(channel(pixel, s.green_mask));
      rgb.push_back(channel(pixel, s.blue_mask));
    }
  }
  const std::string folder = build_folder();
  const std::string raw = folder + "/" + name + ".rgb";
  {
    std::ofstream out(raw, std::ios::binary);
    out.write(reinterpret_cast<const char*>(rgb.data()), static_cast<std::streamsize>(rgb.size()));
  }
  const std::string command = "/usr/bin/convert -size " + std::to_string(s.width) + "x" + std::to_string(s.height) +
                              " -depth 8 rgb:" + raw + " " + folder + "/" + name + ".png";
  EXPECT_EQ(std::system(command.c_str()), 0) << command;
  std::remove(raw.c_str());
}

inline engine_screen screen_of(std::int32_t width, std::int32_t height, std::int32_t bytes) {
  return headless_screen(width, height, bytes);
}

// An engine with its work memory, a screen laid out inside it and the clip
// description of the whole screen.
class RasterTest : public ::testing::Test {
 protected:
  void SetUp() override {
    engine__set_defaults();
    engine__set_error_handler(fatalerror);
    reset_hooks();
    install_texture_hooks();
  }
  void TearDown() override { reset_hooks(); }

  void define(std::int32_t width, std::int32_t height, std::int32_t bytes, float focus = 256.0f,
              std::int32_t near_value = 8, std::size_t work_size = engine_work_memory_size) {
    memory.assign(work_size, 0);
    engine__set_work_memory(memory.data(), memory.data() + memory.size());
    const engine_screen s = screen_of(width, height, bytes);
    engine__set_defined_screen_and_alloc_static_members(&s, 1);
    engine__set_perspective(focus);
    const clip_description clip{near_value, 0, width, 0, height};
    engine__set_clip_description(&clip);
    engine__frame_init();
  }

  polygon_record* add(face& f, std::int32_t span_flag = 1) {
    return engine__add_polygon(&f, world.points.data(), world.projected.data(), span_flag);
  }

  std::vector<std::uint8_t> memory;
  scene world;
};

// A solid texture of one texel value.
inline test_texture solid_texture(std::uint16_t texel, std::int32_t x = 1, std::int32_t y = 1) {
  return test_texture{x, y, std::vector<std::uint16_t>(static_cast<std::size_t>(x) * y, texel)};
}

// A texture of random texels.
inline test_texture random_texture(std::mt19937& random, std::int32_t x, std::int32_t y) {
  test_texture t{x, y, std::vector<std::uint16_t>(static_cast<std::size_t>(x) * y)};
  for (auto& texel : t.texels) texel = static_cast<std::uint16_t>(random() & 0x7FFF);
  return t;
}

}  // namespace raster_test
