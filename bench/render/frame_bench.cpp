// Full software-engine frames at 640 x 480, 2 bytes a pixel: a fixed
// synthetic set of textured polygons of depth complexity about 3, each frame
// frame_init, add_polygon for each, clear_screen, draw. Also the drawing
// alone with the scalar reference span loop and with the engine's SIMD loop,
// so that one run gives their ratio. bench/render_callgrind.sh counts the
// instructions per screen pixel of vesk_bench_render_frame under callgrind.
// The lit variant gives every polygon two dynamic lights, each with shadow
// polygons on it (vesk_bench_render_frame_lit; `render_callgrind.sh build lit`).
#include <benchmark/benchmark.h>

#include <algorithm>
#include <array>
#include <cstring>
#include <cmath>
#include <cstdio>
#include <random>
#include <vector>

#include "render/engine.h"
#include "render/face.h"
#include "render/light/received_light.h"
#include "render/scene/scene_light.h"
#include "render/raster/add_polygon.h"
#include "render/raster/draw_polygon.h"
#include "render/render_hooks.h"
#include "render/raster/span_buffer.h"
#include "render/raster/span_kernel.h"
#include "bench/render/frame_figures.h"
#include "tests/render/headless_engine.h"

namespace {

// The tile grid, the clip rectangle and the projection centre all follow these two sizes; with 8
// columns and 6 rows a tile's cell is 80 x 80 pixels.
constexpr std::int32_t width = 640;
constexpr std::int32_t height = 480;

// Faces carry its address cast to texture*, and the two hooks cast it back, so both hooks must be
// set before a polygon with such a texture is added or drawn.
struct bench_texture {
  std::int32_t x_size, y_size;
  std::vector<std::uint16_t> texels;
};

void size_hook(texture* t, std::int32_t* x, std::int32_t* y) {
  const auto* b = reinterpret_cast<const bench_texture*>(t);
  *x = b->x_size;
  *y = b->y_size;
}

const std::uint16_t* pixels_hook(texture* t) { return reinterpret_cast<const bench_texture*>(t)->texels.data(); }

// Faces point into `textures` and hold byte offsets into `points`, so neither vector may be
// rebuilt once the faces are made. `points` has three floats per point and `projected` two, in the
// same order.
struct bench_scene {
  std::vector<std::uint8_t> memory;
  std::vector<bench_texture> textures;
  std::vector<float> points;
  std::vector<float> projected;
  std::vector<face> faces;
  std::int64_t drawn_pixels = 0;

  // Adds the point and its screen position together and returns its byte offset in `points` (12
  // bytes for three floats), so the third point gives 24. It needs the perspective set and z not
  // zero. With perspective 320, (100, 50, 200) has scale 1.6 and lands at (480, 160), since screen
  // y grows downwards.
  std::uint32_t point(float x, float y, float z) {
    const auto index = static_cast<std::uint32_t>(points.size() / 3);
    points.insert(points.end(), {x, y, z});
    const float scale = engine.perspective / z;
    projected.push_back(scale * x + width * 0.5f);
    projected.push_back(height * 0.5f - scale * y);
    return index * 12;
  }

  // The engine start and the perspective come first, because every call of point() reads
  // engine.perspective.
  bench_scene() {
    start_headless_engine(memory, width, height, 2, nullptr);
    engine__set_perspective(320.0f);
    const clip_description clip{8, 0, width, 0, height};
    engine__set_clip_description(&clip);
    engine_hooks hooks{};
    hooks.get_draw_size = size_hook;
    hooks.get_draw_pixels = pixels_hook;
    engine__set_hooks(&hooks);

    // The fixed seed gives the same set on each run with the same standard library, which the
    // image hashes depend on.
    std::mt19937 random(1);
    for (std::int32_t i = 0; i < 8; ++i) {
      bench_texture t{64, 64, std::vector<std::uint16_t>(64 * 64)};
      for (auto& texel : t.texels) texel = static_cast<std::uint16_t>(random() & 0x7FFF);
      // All eight textures are in place before a face takes an address, since a growing vector
      // would move them.
      textures.push_back(t);
    }
    // Three layers of tilted tiles over the whole screen, in no depth order:
    // each pixel lies under about three polygons.
    auto uniform = [&](float lo, float hi) { return std::uniform_real_distribution<float>(lo, hi)(random); };
    faces.reserve(1024);
    const std::int32_t columns = 8, rows = 6;
    for (std::int32_t layer = 0; layer < 3; ++layer) {
      for (std::int32_t row = 0; row < rows; ++row) {
        for (std::int32_t column = 0; column < columns; ++column) {
          const float z = uniform(150.0f, 450.0f);
          // A corner lies at most 340 pixels across and 260 down from the centre, so at
          // perspective 320 the tilts change its depth by at most 0.4 * 340 / 320 + 0.4 * 260 /
          // 320 = 0.75 of z. That keeps cz at z / 4 or more, in front of the eye; steeper tilts
          // could break this.
          const float tilt_x = uniform(-0.4f, 0.4f), tilt_y = uniform(-0.4f, 0.4f);
          // Screen rectangle of the tile: its cell, its edges moved a little.
          const float sx0 = static_cast<float>(column) * width / columns + uniform(-20, 20);
          // Each tile draws its own offsets, so neighbours may overlap or leave a gap of up to 40
          // pixels, and outer tiles can reach 20 pixels past the screen, which gives the clipping
          // work.
          const float sx1 = static_cast<float>(column + 1) * width / columns + uniform(-20, 20);
          const float sy0 = static_cast<float>(row) * height / rows + uniform(-20, 20);
          const float sy1 = static_cast<float>(row + 1) * height / rows + uniform(-20, 20);
          const float corner[4][2] = {{sx0, sy0}, {sx1, sy0}, {sx1, sy1}, {sx0, sy1}};
          face f{};
          f.face_texture = reinterpret_cast<texture*>(&textures[random() % textures.size()]);
          f.ambient = 256u << 21 | 256u << 10 | 128u;
          // Full dynamic light in the lit frames (0 would light nothing).
          f.brightness_resistance = 1.0f;
          for (std::int32_t k = 0; k < 4; ++k) {
            // The inverse of the projection in point(): screen x 480 at z 200 gives (480 - 320) *
            // 200 / 320 = 100.
            const float cx = (corner[k][0] - width * 0.5f) * z / engine.perspective;
            const float cy = (height * 0.5f - corner[k][1]) * z / engine.perspective;
            const float cz = z + tilt_x * cx + tilt_y * cy;
            // Back to the plane's own projection.
            f.vertices[k] = point(cx * cz / z, cy * cz / z, cz);
            // The corners go round as (0, 0), (96, 0), (96, 96), (0, 96), past the texture's size
            // of 64.
            f.texel[k][0] = static_cast<float>(k == 1 || k == 2) * 96.0f;
            f.texel[k][1] = static_cast<float>(k >= 2) * 96.0f;
          }
          // The normal is stored as a fifth point of the face; its projected pair only keeps the
          // two arrays in step.
          f.normal_offset = point(0, 0, -1);
          faces.push_back(f);
        }
      }
    }
    // Shuffle so that near and far polygons come in mixed order.
    std::shuffle(faces.begin(), faces.end(), random);
  }
};

// Built on the first call and kept until exit, as the engine draws into its memory and calls back
// for its textures.
bench_scene& scene() {
  static bench_scene s;
  return s;
}

void add_all() {
  bench_scene& s = scene();
  engine__frame_init();
  for (face& f : s.faces) engine__add_polygon(&f, s.points.data(), s.projected.data(), 1);
}

// Both span ends are inclusive: 10 to 19 counts as 10 pixels. It reads the list left by the last
// add_all.
std::int64_t count_drawn_pixels() {
  std::int64_t n = 0;
  for (const polygon_record* p = engine.draw_list_head; p != nullptr; p = p->next)
    for (const engine_span* sp = p->span_chain; sp != nullptr; sp = sp->polygon_link) n += sp->right_x - sp->left_x + 1;
  return n;
}

// Covered pixels of all polygons, each alone in a frame, per screen pixel.
double depth_complexity() {
  // With one polygon per frame no other can hide its spans. This leaves the engine with only the
  // last face, so a caller must run add_all again before drawing.
  bench_scene& s = scene();
  std::int64_t covered = 0;
  for (face& f : s.faces) {
    engine__frame_init();
    if (polygon_record* p = engine__add_polygon(&f, s.points.data(), s.projected.data(), 1))
      for (const engine_span* sp = p->span_chain; sp != nullptr; sp = sp->polygon_link)
        covered += sp->right_x - sp->left_x + 1;
  }
  // The screen has 307200 pixels, so 921600 covered pixels give 3.0.
  return static_cast<double>(covered) / (width * height);
}

// Two lights over the set, each with two shadow polygons on every face.
struct bench_lights {
  scene_light light[2];
  // With 8-byte pointers the two records take 8 + 4 * 8 and 8 + 3 * 8 bytes, 72 of the 256.
  // shadow() does not check the room, so count again when adding points.
  struct entry {
    received_light head;
    std::uint8_t shadows[256];
  };
  entry entries[2];

  // Writes one record: a pointer-sized slot for the record's end, then x and y as two floats per
  // point. `write` moves to the end, so the next call continues there, and last_shadow is left on
  // the newest record.
  void shadow(entry& e, std::uint8_t*& write, const std::vector<std::array<float, 2>>& points) {
    std::uint8_t* start = write;
    std::uint8_t* p = start + sizeof(std::uint8_t*);
    for (const auto& xy : points) {
      std::memcpy(p, xy.data(), 8);
      p += 8;
    }
    shadow_polygon_set_end(start, p);
    e.head.last_shadow = start;
    write = p;
  }

  bench_lights() {
    const float where[2][4] = {{-120.0f, 60.0f, 220.0f, 320.0f}, {160.0f, -70.0f, 300.0f, 280.0f}};
    for (int i = 0; i < 2; ++i) {
      light[i] = scene_light{};
      light[i].init();
      light[i].view_position = vector{where[i][0], where[i][1], where[i][2]};
      light[i].radius = where[i][3];
      light[i].color = vector{1.2f, 1.0f, 0.8f};
      entry& e = entries[i];
      e.head.light = engine_light{light[i].view_position, light[i].radius, light[i].color};
      // Entry 0 leads to entry 1, which ends the chain, so a polygon needs only the first head to
      // get both lights. These are addresses inside the object, which must therefore not be copied
      // or moved.
      e.head.next = i == 0 ? &entries[1].head : nullptr;
      std::uint8_t* write = received_light_first_shadow(&e.head);
      const float x = i == 0 ? 180.0f : 400.0f, y = i == 0 ? 140.0f : 260.0f;
      shadow(e, write, {{{x, y}, {x + 90, y}, {x + 90, y + 70}, {x, y + 70}}});
      shadow(e, write, {{{x + 40, y - 60}, {x + 140, y + 20}, {x + 10, y + 40}}});
    }
  }
};

bench_lights& lights() {
  static bench_lights l;
  return l;
}

// Runs after add_all, which makes the polygon records, and before the draw that reads their
// lights.
void light_all() {
  bench_lights& l = lights();
  for (polygon_record* p = engine.draw_list_head; p != nullptr; p = p->next) p->light_list = &l.entries[0].head;
}

}  // namespace

// One whole lit frame.
extern "C" __attribute__((noinline)) void vesk_bench_render_frame_lit() {
  add_all();
  light_all();
  engine__clear_screen(0);
  engine__draw();
}

// One whole frame; callgrind counts the instructions inside it.
extern "C" __attribute__((noinline)) void vesk_bench_render_frame() {
  // The C linkage and noinline keep this a separate function under a plain name that callgrind can
  // pick out.
  add_all();
  engine__clear_screen(0);
  engine__draw();
}

namespace {

void BM_Frame640x480(benchmark::State& state) {
  bench_scene& s = scene();
  // Measured before add_all, because it replaces the draw list that the pixel count needs.
  const double complexity = depth_complexity();
  add_all();
  const std::int64_t pixels = count_drawn_pixels();
  state.counters["depth_complexity"] = complexity;
  frame_figures::frame_times times;
  for (auto _ : state) {
    times.time(vesk_bench_render_frame);
    benchmark::DoNotOptimize(engine.screen.pixels[0]);
  }
  times.report(state);
  state.counters["drawn_pixels"] = static_cast<double>(pixels);
  // The count is multiplied by the iterations, divided by the time and inverted: 300000 pixels
  // over 100 iterations in 0.3 s give 10 ns per pixel.
  state.counters["s_per_drawn_pixel"] =
      benchmark::Counter(static_cast<double>(pixels), benchmark::Counter::kIsIterationInvariantRate |
                                                          benchmark::Counter::kInvert);
  state.counters["polygons"] = static_cast<double>(s.faces.size());
}
BENCHMARK(BM_Frame640x480)->Unit(benchmark::kMillisecond);

// Fixed iterations for the callgrind script.
std::uint64_t screen_hash() {
  // Hashes whole rows by their stride, so any bytes beyond the visible width count too.
  return frame_figures::hash_pixels(engine.screen.pixels, std::size_t(engine.screen.bytes_per_row) * height);
}

void BM_Frame640x480_Fixed(benchmark::State& state) {
  // Builds the set before the loop, so that its cost stays out of the timed frames. The hash is of
  // the last frame only.
  scene();
  for (auto _ : state) vesk_bench_render_frame();
  frame_figures::label_hash(state, screen_hash());
}
// A known number of frames lets a total instruction count be divided into a count per frame.
BENCHMARK(BM_Frame640x480_Fixed)->Iterations(10)->Unit(benchmark::kMillisecond);

void BM_Frame640x480Lit(benchmark::State& state) {
  scene();
  lights();
  frame_figures::frame_times times;
  for (auto _ : state) {
    times.time(vesk_bench_render_frame_lit);
    benchmark::DoNotOptimize(engine.screen.pixels[0]);
  }
  times.report(state);
  state.counters["screen_pixels"] = width * height;
}
BENCHMARK(BM_Frame640x480Lit)->Unit(benchmark::kMillisecond);

void BM_Frame640x480Lit_Fixed(benchmark::State& state) {
  scene();
  lights();
  for (auto _ : state) vesk_bench_render_frame_lit();
  frame_figures::label_hash(state, screen_hash());
}
BENCHMARK(BM_Frame640x480Lit_Fixed)->Iterations(10)->Unit(benchmark::kMillisecond);

// Drawing alone (spans ready) with one span loop.
void draw_with(benchmark::State& state, span_kernel kernel) {
  // The spans are built once and drawn again in each iteration, with no clear between, so only the
  // span loop and the walk over the list are timed.
  add_all();
  const std::int64_t pixels = count_drawn_pixels();
  for (auto _ : state) {
    for (const polygon_record* p = engine.draw_list_head; p != nullptr; p = p->next)
      if (p->span_chain != nullptr) draw__polygon(p, kernel);
    benchmark::DoNotOptimize(engine.screen.pixels[0]);
  }
  state.counters["s_per_drawn_pixel"] =
      benchmark::Counter(static_cast<double>(pixels), benchmark::Counter::kIsIterationInvariantRate |
                                                          benchmark::Counter::kInvert);
}

void BM_DrawScalarReference(benchmark::State& state) { draw_with(state, draw__span_reference_2); }
void BM_DrawSse2(benchmark::State& state) { draw_with(state, draw__span_sse2_2); }
// Takes the loop the engine itself picks for 2 bytes a pixel, while the two above name theirs
// directly.
void BM_DrawEngineLoop(benchmark::State& state) { draw_with(state, draw__span_kernel(2)); }
BENCHMARK(BM_DrawScalarReference)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_DrawSse2)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_DrawEngineLoop)->Unit(benchmark::kMillisecond);

}  // namespace
