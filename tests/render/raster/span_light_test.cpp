// The span lighting: light rows, the tent of a light along a row, shadowed
// intervals cut by shadow outlines, light segments, whole lit polygons drawn
// by every span loop, and the flat polygon light.
#include <cmath>
#include <cstddef>
#include <cstring>
#include <limits>

#include "core/report_capture.h"
#include "raster_random.h"
#include "raster_scene.h"
#include "render/light/received_light.h"
#include "render/raster/draw_polygon.h"
#include "render/raster/span_kernel.h"
#include "render/raster/span_light.h"
#include "render/scene/scene_light.h"

namespace raster_test {
namespace {

// A light list entry with screen shadow polygons, built in a test buffer.
struct entry_builder {
  alignas(16) std::uint8_t bytes[4096];
  received_light* entry = reinterpret_cast<received_light*>(bytes);
  std::uint8_t* write = received_light_first_shadow(entry);

  entry_builder(scene_light* light, received_light* next) {
    entry->light = engine_light{light->view_position, light->radius, light->color};
    entry->next = next;
    entry->last_shadow = nullptr;
  }
  // A polygon of screen points, wound clockwise on the screen (y down).
  void add_shadow(const std::vector<std::array<float, 2>>& points) {
    std::uint8_t* start = write;
    std::uint8_t* p = start + sizeof(std::uint8_t*);
    for (const auto& xy : points) {
      std::memcpy(p, xy.data(), 8);
      p += 8;
    }
    shadow_polygon_set_end(start, p);
    entry->last_shadow = start;
    write = p;
  }
  void add_box(float left, float top, float right, float bottom) {
    add_shadow({{left, top}, {right, top}, {right, bottom}, {left, bottom}});
  }
};

scene_light make_light(vec3 view, float radius, vec3 colour) {
  scene_light l{};
  l.init();
  l.view_position = vector{view.x, view.y, view.z};
  l.position = l.view_position;
  l.radius = radius;
  l.color = vector{colour.x, colour.y, colour.z};
  return l;
}

class SpanLightTest : public RasterTest {
 protected:
  // A row at depth z from camera x = x0 to x1 (y = 0), drawn through the
  // default projection: its screen columns, row terms and edge points.
  struct row_line {
    float el[3], er[3];
    float p[4];
    float left_x, right_x;
  };
  row_line flat_row(float x0, float x1, float z) const {
    row_line r{};
    r.el[0] = x0;
    r.el[2] = z;
    r.er[0] = x1;
    r.er[2] = z;
    r.left_x = engine.perspective / z * x0 + static_cast<float>(engine.screen.width) * 0.5f;
    r.right_x = engine.perspective / z * x1 + static_cast<float>(engine.screen.width) * 0.5f;
    const float inverse = engine.inverse_perspective;
    r.p[0] = z * inverse;
    r.p[1] = z * inverse - z * inverse;
    r.p[2] = (r.right_x - r.left_x) * (z * inverse);
    r.p[3] = 0.5f - r.left_x;
    return r;
  }

  // The polygon record that carries the light list.
  polygon_record polygon_with(received_light* list, float brightness = 1.0f) {
    polygon_record p{};
    p.brightness_resistance = brightness;
    p.light_list = list;
    return p;
  }

  // The light factor of each column of the row (channel c), by light segments.
  std::vector<float> factors(span_light_state* s, const row_line& r, std::int32_t y, std::int32_t c) {
    const std::int32_t from = clip__round(r.left_x);
    const std::int32_t to = clip__round(r.right_x);
    span_light__row_setup(s, y, r.el, r.er, r.p, to);
    std::vector<float> out(static_cast<std::size_t>(engine.screen.width), -1.0f);
    for (std::int32_t x = from; x < to; ++x) {
      float base[3], slope[3], t;
      std::int32_t next_break = 0;
      span_light__segment(s, x, base, slope, &next_break);
      EXPECT_GT(next_break, x);
      if (const float* stored = span_light__parameters(s, x, x + 1)) {
        t = *stored;
      } else {
        const float dx = static_cast<float>(x) + r.p[3];
        t = dx * r.p[0] / (dx * r.p[1] + r.p[2]);
      }
      out[static_cast<std::size_t>(x)] = base[c] + slope[c] * t;
    }
    return out;
  }
};

// The light of a point light on a row, worked out from the geometry alone:
// peak x (h - |P - M|) / h within the chord, 0 outside.
float tent(const scene_light& l, const float el[3], const float er[3], float t, float brightness) {
  const float p[3] = {el[0] + (er[0] - el[0]) * t, el[1] + (er[1] - el[1]) * t, el[2] + (er[2] - el[2]) * t};
  const double d[3] = {er[0] - el[0], er[1] - el[1], er[2] - el[2]};
  const double len = std::sqrt(d[0] * d[0] + d[1] * d[1] + d[2] * d[2]);
  const double u[3] = {d[0] / len, d[1] / len, d[2] / len};
  const double c[3] = {l.view_position.x - el[0], l.view_position.y - el[1], l.view_position.z - el[2]};
  const double along = c[0] * u[0] + c[1] * u[1] + c[2] * u[2];
  const double m[3] = {el[0] + u[0] * along, el[1] + u[1] * along, el[2] + u[2] * along};
  const double off = std::sqrt((m[0] - l.view_position.x) * (m[0] - l.view_position.x) +
                               (m[1] - l.view_position.y) * (m[1] - l.view_position.y) +
                               (m[2] - l.view_position.z) * (m[2] - l.view_position.z));
  if (off >= l.radius) return 0.0f;
  const double h = std::sqrt(double(l.radius) * l.radius - off * off);
  const double pm = std::sqrt((p[0] - m[0]) * (p[0] - m[0]) + (p[1] - m[1]) * (p[1] - m[1]) + (p[2] - m[2]) * (p[2] - m[2]));
  if (pm >= h) return 0.0f;
  return static_cast<float>((l.radius - off) / l.radius * brightness * (h - pm) / h);
}

// One and two lights on rows where the chord's middle lies inside the row,
// before its left end and beyond its right end, and a light that misses: the
// segments give the tent, plus the base colour.
TEST_F(SpanLightTest, SegmentsFollowTheTentOfEveryLight) {
  define(320, 200, 4, 128.0f, 1);
  struct light_case {
    const char* name;
    float x0, x1, z;
    std::vector<std::array<float, 4>> lights;  // x, y, z of the view position, radius
    float brightness;
  };
  const light_case cases[] = {
      {"middle inside", -10, 10, 10, {{0, 3, 10, 5}}, 1.0f},
      {"middle before the left end", 2, 10, 10, {{0, 3, 10, 5}}, 1.0f},
      {"middle beyond the right end", -10, -2, 10, {{0, 3, 10, 5}}, 1.0f},
      {"two overlapping lights", -10, 10, 10, {{-2, 1, 10, 4}, {3, 0, 11, 6}}, 0.5f},
      {"slanted row", -10, 10, 20, {{0, 2, 14, 5}}, 1.0f},
      {"missing light", -10, 10, 10, {{0, 6, 10, 5}}, 1.0f},
      {"radius 0 on the row's line", -10, 10, 10, {{0, 0, 10, 0}}, 1.0f},
  };
  for (const light_case& c : cases) {
    std::vector<scene_light> lights;
    for (const auto& l : c.lights) lights.push_back(make_light({l[0], l[1], l[2]}, l[3], {0.5f, 1.0f, 2.0f}));
    std::vector<std::unique_ptr<entry_builder>> entries;
    received_light* list = nullptr;
    for (scene_light& l : lights) {
      entries.push_back(std::make_unique<entry_builder>(&l, list));
      list = entries.back()->entry;
    }
    polygon_record p = polygon_with(list, c.brightness);
    const float base[3] = {0.25f, 0.5f, 0.125f};
    span_light_state s;
    engine__frame_init();
    span_light__polygon_setup(&s, &p, base, 0);
    row_line r = flat_row(c.x0, c.x1, c.z);
    if (std::string(c.name) == "slanted row") {
      r.el[2] = 10.0f;
      r.left_x = engine.perspective / 10.0f * -10.0f + 160.0f;
      const float inverse = engine.inverse_perspective;
      r.p[0] = 10.0f * inverse;
      r.p[1] = 10.0f * inverse - 20.0f * inverse;
      r.p[2] = (r.right_x - r.left_x) * (20.0f * inverse);
      r.p[3] = 0.5f - r.left_x;
    }
    for (std::int32_t channel = 0; channel < 3; ++channel) {
      span_light__polygon_setup(&s, &p, base, 0);
      const std::vector<float> f = factors(&s, r, 0, channel);
      const std::int32_t from = clip__round(r.left_x), to = clip__round(r.right_x);
      std::int32_t lit = 0;
      for (std::int32_t x = from; x < to; ++x) {
        const float dx = static_cast<float>(x) + r.p[3];
        const float t = dx * r.p[0] / (dx * r.p[1] + r.p[2]);
        float expected = base[channel];
        for (const scene_light& l : lights) {
          const float k = (&l.color.x)[channel] * engine.channel_multiplier[channel];
          expected += k * tent(l, r.el, r.er, t, c.brightness);
        }
        // At the chord's ends the rounded columns may keep or cut a pixel
        // whose light is within one pixel's step of 0.
        const float tolerance = (0.002f + 0.06f * (&lights[0].color.x)[channel]) * engine.channel_multiplier[channel];
        EXPECT_NEAR(f[static_cast<std::size_t>(x)], expected, tolerance) << c.name << " column " << x;
        lit += f[static_cast<std::size_t>(x)] > base[channel] + 0.01f * engine.channel_multiplier[channel];
      }
      if (std::string(c.name) == "missing light" || std::string(c.name).rfind("radius 0", 0) == 0) {
        EXPECT_EQ(lit, 0) << c.name;
      } else {
        EXPECT_GT(lit, 5) << c.name;
      }
    }
  }
}

// Shadow outlines cut sorted, merged intervals out of the row: overlapping,
// touching, nested and separate outlines, in either order; an outline over the
// light's whole extent switches the light off for the row.
TEST_F(SpanLightTest, ShadowOutlinesMergeIntoSortedIntervals) {
  define(320, 200, 4, 128.0f, 1);
  struct interval_case {
    std::vector<std::array<float, 2>> boxes;  // screen x from, to
    std::vector<std::array<std::int32_t, 2>> intervals;
    bool light_off;
  };
  // The light covers columns 109 .. 211 on row 10 (chord of radius 4 at depth 10).
  const interval_case cases[] = {
      {{{120, 130}, {125, 140}}, {{120, 140}}, false},
      {{{125, 140}, {120, 130}}, {{120, 140}}, false},
      {{{120, 130}, {130, 140}}, {{120, 140}}, false},
      {{{120, 130}, {150, 160}}, {{120, 130}, {150, 160}}, false},
      {{{150, 160}, {120, 130}}, {{120, 130}, {150, 160}}, false},
      {{{120, 170}, {130, 140}}, {{120, 170}}, false},
      {{{130, 140}, {150, 160}, {120, 170}}, {{120, 170}}, false},
      {{{130, 140}, {150, 160}, {135, 155}}, {{130, 160}}, false},
      {{{60, 130}}, {{109, 130}}, false},
      {{{20, 40}, {250, 300}}, {}, false},
      {{{100, 230}}, {}, true},
  };
  for (const interval_case& c : cases) {
    scene_light light = make_light({0, 3, 10}, 5, {1, 1, 1});
    entry_builder e(&light, nullptr);
    for (const auto& b : c.boxes) e.add_box(b[0], 5.0f, b[1], 20.0f);
    polygon_record p = polygon_with(e.entry);
    const float base[3] = {0, 0, 0};
    span_light_state s;
    engine__frame_init();
    span_light__polygon_setup(&s, &p, base, 10);
    const row_line r = flat_row(-10, 10, 10);
    span_light__row_setup(&s, 10, r.el, r.er, r.p, clip__round(r.right_x));
    ASSERT_NE(s.lights, nullptr);
    EXPECT_EQ(s.lights->first_column, 109);
    EXPECT_EQ(s.lights->last_column, 211);
    EXPECT_EQ(s.lights->active, c.light_off ? 0 : 1) << c.boxes.size();
    if (c.light_off) continue;
    std::vector<std::array<std::int32_t, 2>> got;
    for (const shadow_interval* i = span_light__intervals(s.lights); i; i = i->next) got.push_back({i->start, i->end});
    EXPECT_EQ(got, c.intervals) << "first box " << c.boxes[0][0];
    // The segments leave the shadowed columns at the base colour and light the others.
    const std::vector<float> f = factors(&s, r, 10, 0);
    for (std::int32_t x = 112; x < 208; ++x) {
      bool shadowed = false;
      for (const auto& i : c.intervals) shadowed = shadowed || (x >= i[0] && x < i[1]);
      if (shadowed) {
        EXPECT_EQ(f[static_cast<std::size_t>(x)], 0.0f) << x;
      } else {
        EXPECT_GT(f[static_cast<std::size_t>(x)], 0.0f) << x;
      }
    }
  }
}

// Light records laid out by hand (columns, shadowed intervals, factor
// lanes that differ per light and side): walked segment by segment from
// every column, each segment's factors are those of every column up to its
// break, taken column by column from the records; a light breaks beyond x.
TEST(SpanLightSegments, EachSegmentHoldsUpToItsBreak) {
  struct light_case {
    std::int32_t active, first, middle, last;
    std::vector<std::array<std::int32_t, 2>> intervals;
  };
  struct segment_case {
    const char* name;
    std::vector<light_case> lights;
  };
  const segment_case cases[] = {
      {"unshadowed, middle inside, before the row, beyond it", {{1, 10, 20, 30, {}}, {1, 12, -5, 25, {}}, {1, 5, 40, 38, {}}}},
      {"shadow over the middle", {{1, 10, 20, 30, {{15, 25}}}}},
      {"shadows on either side and touching the ends", {{1, 10, 20, 30, {{10, 13}, {17, 19}, {22, 24}, {27, 30}}}}},
      {"shadow over the first column and past the last", {{1, 10, 20, 30, {{4, 12}, {29, 40}}}}},
      {"shadow ending at the middle, from the middle", {{1, 10, 20, 30, {{14, 20}}}, {1, 10, 20, 30, {{20, 26}}}}},
      {"two lights, one's shadow across the other's breaks",
       {{1, 8, 18, 34, {{16, 24}}}, {1, 12, 20, 26, {}}, {0, 0, 15, 32, {{3, 9}}}, {1, 2, 6, 9, {{1, 3}}}}},
  };
  constexpr std::int32_t right_x = 36;
  for (const segment_case& c : cases) {
    // Records and intervals made afresh for every walk (a walk moves each
    // record's intervals on and switches records off past their last column).
    std::vector<light_record> records(c.lights.size());
    std::vector<shadow_interval> intervals(64);
    span_light_state s{};
    const auto fresh = [&] {
      std::size_t n = 0;
      for (std::size_t l = 0; l < c.lights.size(); ++l) {
        const light_case& lc = c.lights[l];
        light_record& r = records[l];
        r = light_record{};
        r.active = lc.active;
        r.first_column = lc.first;
        r.middle_column = lc.middle;
        r.last_column = lc.last;
        for (int k = 0; k < 4; ++k) {
          const float f = static_cast<float>(l + 1);
          r.rising_base[k] = k == 3 ? 0.0f : f;
          r.rising_slope[k] = k == 3 ? 0.0f : f * 0.25f;
          r.falling_base[k] = k == 3 ? 0.0f : f * 16.0f;
          r.falling_slope[k] = k == 3 ? 0.0f : f * -4.0f;
        }
        shadow_interval** link = &r.intervals;
        for (const auto& i : lc.intervals) {
          intervals[n] = shadow_interval{i[0], i[1], nullptr};
          *link = &intervals[n++];
          link = &(*link)->next;
        }
        r.next = l + 1 < c.lights.size() ? &records[l + 1] : nullptr;
      }
      s.base[0] = 0.5f;
      s.base[1] = 0.25f;
      s.base[2] = 0.125f;
      s.lights = records.data();
      s.right_x = right_x;
    };
    // The factors of column x, one light after the other.
    const auto column = [&](std::int32_t x, float base[3], float slope[3]) {
      for (int k = 0; k < 3; ++k) {
        base[k] = s.base[k];
        slope[k] = 0.0f;
      }
      for (const light_case& lc : c.lights) {
        if (lc.active == 0 || x < lc.first || x >= lc.last) continue;
        bool shadowed = false;
        for (const auto& i : lc.intervals) shadowed = shadowed || (i[0] <= x && x < i[1]);
        if (shadowed) continue;
        const float f = static_cast<float>(&lc - c.lights.data() + 1);
        for (int k = 0; k < 3; ++k) {
          base[k] += x >= lc.middle ? f * 16.0f : f;
          slope[k] += x >= lc.middle ? f * -4.0f : f * 0.25f;
        }
      }
    };
    std::int32_t segments = 0;
    for (std::int32_t start = 0; start < right_x; ++start) {
      fresh();
      for (std::int32_t x = start; x < right_x;) {
        float base[3], slope[3];
        std::int32_t next_break = 0;
        span_light__segment(&s, x, base, slope, &next_break);
        ASSERT_GT(next_break, x) << c.name << " from " << start;
        ASSERT_LE(next_break, right_x) << c.name;
        for (std::int32_t at = x; at < next_break; ++at) {
          float b[3], k[3];
          column(at, b, k);
          for (int channel = 0; channel < 3; ++channel) {
            EXPECT_EQ(base[channel], b[channel]) << c.name << " segment " << x << " column " << at;
            EXPECT_EQ(slope[channel], k[channel]) << c.name << " segment " << x << " column " << at;
          }
        }
        x = next_break;
        ++segments;
      }
    }
    EXPECT_GT(segments, right_x) << c.name;
  }
}

// More lights than one pass of the light rows takes (four): each of five
// lights spread along the row still gives its own tent, plus the base.
TEST_F(SpanLightTest, FiveLightsOnARowEachGiveTheirTent) {
  define(320, 200, 4, 128.0f, 1);
  std::vector<scene_light> lights;
  for (int i = 0; i < 5; ++i)
    lights.push_back(make_light({-8.0f + 4.0f * static_cast<float>(i), 0.5f + 0.25f * static_cast<float>(i), 10.0f},
                                2.5f, {0.5f, 1.0f, 2.0f}));
  std::vector<std::unique_ptr<entry_builder>> entries;
  received_light* list = nullptr;
  for (scene_light& l : lights) {
    entries.push_back(std::make_unique<entry_builder>(&l, list));
    list = entries.back()->entry;
  }
  polygon_record p = polygon_with(list);
  const float base[3] = {0.25f, 0.5f, 0.125f};
  const row_line r = flat_row(-10, 10, 10);
  span_light_state s;
  engine__frame_init();
  span_light__polygon_setup(&s, &p, base, 0);
  const std::vector<float> f = factors(&s, r, 0, 1);
  std::vector<std::int32_t> lit(lights.size(), 0);
  for (std::int32_t x = clip__round(r.left_x); x < clip__round(r.right_x); ++x) {
    const float dx = static_cast<float>(x) + r.p[3];
    const float t = dx * r.p[0] / (dx * r.p[1] + r.p[2]);
    float expected = base[1];
    for (std::size_t i = 0; i < lights.size(); ++i) {
      const float k = tent(lights[i], r.el, r.er, t, 1.0f);
      expected += engine.channel_multiplier[1] * k;
      lit[i] += k > 0.05f;
    }
    EXPECT_NEAR(f[static_cast<std::size_t>(x)], expected, 0.062f * engine.channel_multiplier[1]) << "column " << x;
  }
  for (std::size_t i = 0; i < lights.size(); ++i) EXPECT_GT(lit[i], 3) << "light " << i;
}

// Lights of a light row: on the row with the chord's middle within it, before
// its left end and beyond its right end, cut at the near value, missing the
// row and of radius 0.
struct row_light_case {
  vec3 view;
  float radius;
};
constexpr row_light_case row_lights[] = {
    {{0, 0, 20}, 6},     {{0, 50, 20}, 5},  {{-22, 0, 5}, 6}, {{-30, 0, 0}, 5},   {{25, 1, 44}, 7},
    {{5, 2, 25}, 0},     {{-5, -1, 14}, 4}, {{10, 0.5f, 30}, 9}, {{-18, 0, 7}, 3},
};

// The light records (from active up to the outlines, as bytes) of one light
// row of a polygon with `count` of row_lights from `first`; how many are
// active. The row runs away from the camera; mirrored (the lights' x and the
// row's depth mirrored), towards it.
std::vector<std::vector<std::uint8_t>> light_row_records(std::size_t count, const float p[4], std::int32_t right_x,
                                                         std::int32_t* active, std::size_t first = 0,
                                                         bool mirrored = false) {
  const float el[3] = {-20, 0, mirrored ? 40.0f : 6.0f};
  const float er[3] = {20, 0, mirrored ? 6.0f : 40.0f};
  std::vector<scene_light> lights;
  for (std::size_t i = first; i < first + count; ++i) {
    vec3 view = row_lights[i].view;
    if (mirrored) view.x = -view.x;
    lights.push_back(make_light(view, row_lights[i].radius, {1, 0.5f, 2}));
  }
  std::vector<std::unique_ptr<entry_builder>> entries;
  received_light* list = nullptr;
  for (scene_light& l : lights) {
    entries.push_back(std::make_unique<entry_builder>(&l, list));
    list = entries.back()->entry;
  }
  polygon_record polygon{};
  polygon.brightness_resistance = 0.75f;
  polygon.light_list = list;
  const float base[3] = {0.25f, 0.5f, 0.125f};
  span_light_state s;
  engine__frame_init();
  span_light__polygon_setup(&s, &polygon, base, 0);
  span_light__row_setup(&s, 0, el, er, p, right_x);
  EXPECT_EQ(s.light_row, 1);
  const std::size_t compared = offsetof(light_record, outlines) - offsetof(light_record, active);
  std::vector<std::vector<std::uint8_t>> records;
  *active = 0;
  for (const light_record* r = s.lights; r != nullptr; r = r->next) {
    const auto* from = reinterpret_cast<const std::uint8_t*>(&r->active);
    records.emplace_back(from, from + compared);
    *active += r->active;
  }
  return records;
}

// Polygons with five to nine lights, where the light rows take eight lights a
// pass (with AVX): every light record gets the same bits as from passes of
// four.
TEST_F(SpanLightTest, EightLightsAPassGiveTheRecordsOfFourAPass) {
  define(320, 200, 4, 128.0f, 1);
  if (!span_light__eight_lanes()) GTEST_SKIP() << "no AVX";
  const row_line terms = flat_row(-10, 10, 10);
  struct eight_lanes_back {
    ~eight_lanes_back() { span_light__allow_eight_lanes(true); }
  } back;
  for (std::size_t count = 5; count <= std::size(row_lights); ++count) {
    std::vector<std::vector<std::uint8_t>> records[2];
    std::int32_t active[2] = {0, 0};
    for (int eight = 0; eight < 2; ++eight) {
      span_light__allow_eight_lanes(eight != 0);
      records[eight] = light_row_records(count, terms.p, clip__round(terms.right_x), &active[eight]);
    }
    ASSERT_EQ(records[0].size(), count);
    ASSERT_EQ(records[1].size(), count);
    EXPECT_GT(active[0], 1) << count << " lights";
    EXPECT_LT(active[0], static_cast<std::int32_t>(count)) << count << " lights";
    for (std::size_t i = 0; i < count; ++i) EXPECT_EQ(records[1][i], records[0][i]) << count << " lights, record " << i;
  }
}

// Each light's record is the same alone on its polygon as in passes with the
// others (one to three passes, of four or eight lanes), on a row whose chord
// ends cut at the near value are the first ends and on one where they are
// the second: no lane's values depend on another's.
TEST_F(SpanLightTest, ALightsRecordDoesNotDependOnTheOthersInItsPass) {
  define(320, 200, 4, 128.0f, 1);
  const row_line terms = flat_row(-10, 10, 10);
  const std::int32_t right_x = clip__round(terms.right_x);
  struct eight_lanes_back {
    ~eight_lanes_back() { span_light__allow_eight_lanes(true); }
  } back;
  constexpr std::size_t count = std::size(row_lights);
  for (int eight = 0; eight < 2; ++eight) {
    span_light__allow_eight_lanes(eight != 0);
    for (bool mirrored : {false, true}) {
      std::int32_t active = 0;
      const auto together = light_row_records(count, terms.p, right_x, &active, 0, mirrored);
      ASSERT_EQ(together.size(), count);
      EXPECT_GT(active, 3) << (mirrored ? "mirrored" : "away");
      // The list is built front to back, so the records come in reverse.
      for (std::size_t i = 0; i < count; ++i) {
        std::int32_t alone_active = 0;
        const auto alone = light_row_records(1, terms.p, right_x, &alone_active, i, mirrored);
        EXPECT_EQ(alone[0], together[count - 1 - i]) << (mirrored ? "mirrored" : "away") << ", light " << i;
      }
    }
  }
}

// A projection hook without the four-point form: the light rows project one
// point at a time and give every record the bits of the four-point form, for
// passes of one to eight lights.
TEST_F(SpanLightTest, TheOnePointProjectionGivesTheRecordsOfTheFourPointForm) {
  define(320, 200, 4, 128.0f, 1);
  const row_line terms = flat_row(-10, 10, 10);
  struct hooks_back {
    ~hooks_back() { engine__reset_hooks(); }
  } back;
  for (std::size_t count = 1; count <= std::size(row_lights); ++count) {
    std::vector<std::vector<std::uint8_t>> records[2];
    std::int32_t active[2] = {0, 0};
    for (int one_point = 0; one_point < 2; ++one_point) {
      engine__reset_hooks();
      if (one_point != 0) {
        engine_hooks camera{};
        camera.project_point = engine__hooks().project_point;
        engine__set_hooks(&camera);
        ASSERT_EQ(engine__hooks().project_x4, nullptr);
      }
      records[one_point] = light_row_records(count, terms.p, clip__round(terms.right_x), &active[one_point]);
    }
    ASSERT_EQ(records[0].size(), count);
    ASSERT_EQ(records[1].size(), count);
    EXPECT_GT(active[0], 0) << count << " lights";
    for (std::size_t i = 0; i < count; ++i) EXPECT_EQ(records[1][i], records[0][i]) << count << " lights, record " << i;
  }
}

// An outline that lies wholly outside the columns the row draws, though
// within the light's reach, changes none of the row's light factors; one
// that reaches into the drawn columns shadows them from its edge on.
TEST_F(SpanLightTest, OutlinesBesideTheDrawnColumnsChangeNothingOnTheRow) {
  define(320, 200, 4, 128.0f, 1);
  // The light covers columns 109 .. 211; the row draws 122 .. 197.
  struct beside_case {
    const char* name;
    std::vector<std::array<float, 2>> boxes;  // screen x from, to
    std::int32_t shadowed_to;                 // drawn columns before it at the base
  };
  const beside_case cases[] = {
      {"left of the row", {{110, 120}}, 0},
      {"right of the row", {{199, 210}}, 0},
      {"both sides", {{110, 121}, {198, 210}}, 0},
      {"into the row from the left", {{110, 124}}, 124},
  };
  scene_light light = make_light({0, 3, 10}, 5, {1, 1, 1});
  const row_line r = flat_row(-3, 3, 10);
  const float base[3] = {0, 0, 0};
  span_light_state s;
  entry_builder bare(&light, nullptr);
  polygon_record bare_polygon = polygon_with(bare.entry);
  engine__frame_init();
  span_light__polygon_setup(&s, &bare_polygon, base, 10);
  const std::vector<float> unshadowed = factors(&s, r, 10, 0);
  for (const beside_case& c : cases) {
    entry_builder e(&light, nullptr);
    for (const auto& b : c.boxes) e.add_box(b[0], 5.0f, b[1], 20.0f);
    polygon_record p = polygon_with(e.entry);
    engine__frame_init();
    span_light__polygon_setup(&s, &p, base, 10);
    const std::vector<float> f = factors(&s, r, 10, 0);
    for (std::int32_t x = clip__round(r.left_x); x < clip__round(r.right_x); ++x) {
      if (x < c.shadowed_to) {
        EXPECT_EQ(f[static_cast<std::size_t>(x)], 0.0f) << c.name << " column " << x;
      } else {
        EXPECT_EQ(f[static_cast<std::size_t>(x)], unshadowed[static_cast<std::size_t>(x)]) << c.name << " column " << x;
      }
    }
  }
}

// Light rows: every row with 0, rows with y mod (n + 1) = 0, the polygon's
// first row and the first row after a jump of more than n rows; the rows in
// between keep the light row's verdict.
TEST_F(SpanLightTest, LightRowsFollowTheInterpolationRowNumber) {
  define(320, 200, 4, 128.0f, 1);
  struct rows_case {
    std::int32_t n;
    std::vector<std::int32_t> rows;
    std::vector<std::int32_t> light_rows;
  };
  const rows_case cases[] = {
      {0, {3, 4, 5, 7}, {1, 1, 1, 1}},
      {1, {3, 4, 5, 6, 7, 10, 11}, {1, 1, 0, 1, 0, 1, 0}},
      {32, {5, 6, 33, 34, 66, 100, 101}, {1, 0, 1, 0, 1, 1, 0}},
      {3, {1, 2, 3, 4, 9, 10, 12}, {1, 0, 0, 1, 1, 0, 1}},
  };
  for (const rows_case& c : cases) {
    engine__set_light_interpolation_row_number(c.n);
    scene_light light = make_light({0, 3, 10}, 5, {1, 1, 1});
    entry_builder e(&light, nullptr);
    polygon_record p = polygon_with(e.entry);
    const float base[3] = {0, 0, 0};
    span_light_state s;
    engine__frame_init();
    span_light__polygon_setup(&s, &p, base, c.rows[0]);
    std::vector<std::int32_t> got;
    std::int32_t active_on_light_row = 0;
    for (std::size_t i = 0; i < c.rows.size(); ++i) {
      if (i > 0) span_light__row_step(&s, c.rows[i] - c.rows[i - 1]);
      // The row's line moves out of the light's reach after the first row
      // (y = 3 - 9 on the light of radius 5): rows that are not light rows
      // keep it active.
      row_line r = flat_row(-10, 10, 10);
      if (i > 0) r.el[1] = r.er[1] = -6.0f;
      span_light__row_setup(&s, c.rows[i], r.el, r.er, r.p, clip__round(r.right_x));
      got.push_back(s.light_row);
      if (s.light_row != 0) active_on_light_row = i == 0 ? 1 : 0;
      EXPECT_EQ(s.lights->active, active_on_light_row) << "n = " << c.n << " row " << c.rows[i];
    }
    EXPECT_EQ(got, c.light_rows) << "n = " << c.n;
  }
}

// The flat light: ambient plus every light within its radius of the
// centroid; the facing term only for radii above 30.
TEST_F(SpanLightTest, FlatPolygonLight) {
  define(64, 64, 4, 64.0f, 1);
  polygon_vertex v[4] = {{0, 0, -1, -1, 10, 0, 0}, {0, 0, 1, -1, 10, 0, 0}, {0, 0, 1, 1, 10, 0, 0}, {0, 0, -1, 1, 10, 0, 0}};
  struct flat_case {
    const char* name;
    float x, y, z, radius;
    float transparency;
    float red;
  };
  const flat_case cases[] = {
      {"no light in reach", 0, 0, 30, 5, 0.0f, 0.25f},
      {"radius 0", 0, 0, 10, 0, 0.0f, 0.25f},
      {"near light", 0, 0, 8, 5, 0.0f, 0.25f + 0.5f * 2.0f},
      {"big radius facing the normal", 0, 0, 0, 40, 1.0f, 0.25f + 0.5f * 2.0f},
      {"big radius from the side (facing term below 0)", 10, 0, 10, 40, 0.5f, 0.25f},
      {"big radius at 45 degrees", 10, 0, 0, 40, 0.125f,
       0.25f + 0.5f * 2.0f * (1.0f - 0.125f * std::pow(2.0f - std::sqrt(2.0f), 4.0f))},
  };
  for (const flat_case& c : cases) {
    scene_light l = make_light({c.x, c.y, c.z}, c.radius, {2.0f, 0.0f, 0.0f});
    entry_builder e(&l, nullptr);
    polygon_record p = polygon_with(e.entry, 0.5f);
    p.ambient = packed_light(0.25f, 0.0f, 0.0f);
    p.transparency = c.transparency;
    p.vertex_begin = v;
    p.vertex_end = v + 4;
    p.normal[2] = -1.0f;
    float out[3];
    EXPECT_EQ(engine__polygon_light(out, &p), 1);
    EXPECT_NEAR(out[0], c.red, 1e-5f) << c.name;
  }
}

}  // namespace
}  // namespace raster_test

namespace raster_test {
namespace {

class LitFrameTest : public SpanLightTest {
 protected:
  void TearDown() override {
    engine__set_draw_threads(0);
    SpanLightTest::TearDown();
  }
  // The 320 x 200 frame drawn from a cleared screen by the span loop
  // `kernel` polygon by polygon, or by the engine's own drawing when null.
  std::vector<std::uint8_t> drawn(span_kernel kernel = nullptr) {
    engine__clear_screen(0);
    if (kernel == nullptr) {
      engine__draw();
    } else {
      for (polygon_record* p = engine.draw_list_head; p != nullptr; p = p->next)
        if (p->span_chain != nullptr) draw__polygon(p, kernel);
    }
    const std::size_t frame_bytes = static_cast<std::size_t>(engine.screen.bytes_per_row) * 200;
    return std::vector<std::uint8_t>(engine.screen.pixels, engine.screen.pixels + frame_bytes);
  }
  // A frame of 60 random faces at 320 x 200, each lit by one or two lights
  // with a shadow box and a shadow triangle.
  void random_lit_frame(std::mt19937& random, std::int32_t bytes, std::int32_t n) {
    define(320, 200, bytes, 256.0f, 8);
    engine__set_light_interpolation_row_number(n);
    world = scene();
    checker = test_texture{64, 64, std::vector<std::uint16_t>(64 * 64)};
    for (std::int32_t y = 0; y < 64; ++y)
      for (std::int32_t x = 0; x < 64; ++x)
        checker.texels[static_cast<std::size_t>(y) * 64 + x] = ((x / 8 + y / 8) & 1) != 0 ? 0x7FFF : 0x2108 | (x / 2);
    lights.clear();
    lights.reserve(200);
    entries.clear();
    const random_face_spec spec{20.0f, 400.0f, 0.3f, 60.0f, 0.8f};
    for (std::int32_t i = 0; i < 60; ++i) {
      const planar_face pf = random_planar_face(random, spec);
      polygon_record* p = add(world.add_face(pf.corners, pf.uv, &checker, packed_light(0.3f, 0.3f, 0.3f)));
      if (p == nullptr) continue;
      const polygon_vertex& v = p->vertex_begin[0];
      for (std::int32_t k = 0; k < 1 + static_cast<std::int32_t>(random() % 2); ++k) {
        lights.push_back(make_light({v.camera_x + uniform(random, -30.0f, 30.0f), v.camera_y + uniform(random, -30.0f, 30.0f),
                                     v.camera_z + uniform(random, -30.0f, 10.0f)},
                                    uniform(random, 20.0f, 120.0f), {uniform(random, 0.2f, 3.0f), 1.0f, 0.5f}));
        entries.push_back(std::make_unique<entry_builder>(&lights.back(), p->light_list));
        const float x = uniform(random, 0.0f, 300.0f), y = uniform(random, 0.0f, 180.0f);
        entries.back()->add_box(x, y, x + uniform(random, 2.0f, 60.0f), y + uniform(random, 2.0f, 40.0f));
        entries.back()->add_shadow({{x + 10, y}, {x + 40, y + 30}, {x - 5, y + 25}});
        p->light_list = entries.back()->entry;
      }
    }
  }
  test_texture checker;
  std::vector<scene_light> lights;
  std::vector<std::unique_ptr<entry_builder>> entries;
};

// Frames of random lit faces drawn with the scalar loop and with the
// engine's own loop: byte for byte the same, at 2 and 4 bytes a pixel and
// light interpolation row numbers 0, 1 and 5.
TEST_F(LitFrameTest, LitFramesOfEverySpanLoopEqualTheReference) {
  std::mt19937 random(77);
  for (std::int32_t bytes : {2, 4}) {
    for (std::int32_t n : {0, 1, 5}) {
      random_lit_frame(random, bytes, n);
      const std::vector<std::uint8_t> reference = drawn(bytes == 2 ? draw__span_reference_2 : draw__span_reference_4);
      const std::vector<std::uint8_t> sse2 = drawn(bytes == 2 ? draw__span_sse2_2 : draw__span_sse2_4);
      const std::vector<std::uint8_t> fast = drawn();
      EXPECT_TRUE(fast == reference) << bytes << " bytes, n = " << n;
      EXPECT_TRUE(sse2 == reference) << bytes << " bytes, n = " << n;
      if (n == 1) write_png("lit_random_" + std::to_string(bytes * 8));
    }
  }
}

// At brightness resistance 0 the lights' factors are zeros: the segments
// give the polygon's base colour, which the drawing takes in one call of the
// constant span loop for each span. Every loop draws the frame without its
// lights byte for byte, and a frame where every other polygon keeps its
// lights is drawn the same by every loop.
TEST_F(LitFrameTest, LightsAtBrightnessResistanceZeroGiveTheBaseColour) {
  std::mt19937 random(79);
  for (std::int32_t bytes : {2, 4}) {
    for (std::int32_t n : {0, 1, 5}) {
      random_lit_frame(random, bytes, n);
      const span_kernel reference = bytes == 2 ? draw__span_reference_2 : draw__span_reference_4;
      const span_kernel sse2 = bytes == 2 ? draw__span_sse2_2 : draw__span_sse2_4;
      std::vector<received_light*> lists;
      std::int32_t k = 0;
      for (polygon_record* p = engine.draw_list_head; p != nullptr; p = p->next, ++k) {
        lists.push_back(p->light_list);
        p->brightness_resistance = k % 2 == 0 ? 0.0f : 1.0f;
      }
      const std::vector<std::uint8_t> mixed = drawn(reference);
      EXPECT_TRUE(drawn(sse2) == mixed) << bytes << " bytes, n = " << n;
      EXPECT_TRUE(drawn() == mixed) << bytes << " bytes, n = " << n;
      for (polygon_record* p = engine.draw_list_head; p != nullptr; p = p->next) p->brightness_resistance = 0.0f;
      const std::vector<std::uint8_t> lit = drawn(reference);
      EXPECT_TRUE(drawn(sse2) == lit) << bytes << " bytes, n = " << n;
      EXPECT_TRUE(drawn() == lit) << bytes << " bytes, n = " << n;
      if (n == 1) write_png("lit_brightness_0_" + std::to_string(bytes * 8));
      for (polygon_record* p = engine.draw_list_head; p != nullptr; p = p->next) p->light_list = nullptr;
      EXPECT_TRUE(drawn(reference) == lit) << bytes << " bytes, n = " << n << ": the frame without lights";
      k = 0;
      for (polygon_record* p = engine.draw_list_head; p != nullptr; p = p->next) p->light_list = lists[k++];
    }
  }
}

// The test that lets a segment of base factors take the constant span loop:
// the light row parameter (the span loop's operations) is finite at every
// column of the range when the test says so, and ranges where the
// denominator reaches or crosses 0, or is too small for the numerators, or
// where a term is not finite, are refused.
TEST_F(LitFrameTest, LightRowParameterFiniteOverTheRange) {
  const float nan = std::numeric_limits<float>::quiet_NaN();
  const float inf = std::numeric_limits<float>::infinity();
  struct finite_case {
    const char* name;
    float q[4];
    std::int32_t x0, x1;
    bool finite;
  };
  const finite_case cases[] = {
      {"flat row", {0.05f, 0.0f, 12.0f, -19.5f}, 20, 300, true},
      {"slanted row", {0.05f, -0.03f, 9.0f, -10.5f}, 11, 250, true},
      {"one column", {0.05f, -0.03f, 9.0f, -10.5f}, 40, 40, true},
      {"falling denominator, positive throughout", {0.5f, -0.01f, 3.0f, 0.5f}, 0, 298, true},
      {"denominator crosses 0 inside", {1.0f, -1.0f, 100.5f, 0.5f}, 0, 200, false},
      {"denominator crosses 0 between two columns", {0.5f, -0.01f, 3.0f, 0.5f}, 0, 320, false},
      {"denominator 0 at the last column", {1.0f, -1.0f, 100.5f, 0.5f}, 0, 100, false},
      {"denominator 0 at the first column", {1.0f, 1.0f, -10.5f, 0.5f}, 10, 60, false},
      {"tiny denominator", {1.0e10f, 1.0e-30f, 0.0f, 0.5f}, 1, 5, false},
      {"NaN term", {nan, 0.0f, 1.0f, 0.5f}, 0, 10, false},
      {"infinite numerator", {inf, 0.01f, 1.0f, 0.5f}, 0, 10, false},
  };
  for (const finite_case& c : cases) {
    EXPECT_EQ(span_light__parameter_finite(c.q, c.x0, c.x1), c.finite) << c.name;
    bool all = true;
    for (std::int32_t x = c.x0; x <= c.x1; ++x) {
      const float dx = static_cast<float>(x) + c.q[3];
      all = all && std::isfinite(dx * c.q[0] / (dx * c.q[1] + c.q[2]));
    }
    if (c.finite) {
      EXPECT_TRUE(all) << c.name;
    } else if (std::string(c.name).rfind("denominator 0", 0) == 0 || std::string(c.name) == "denominator crosses 0 inside") {
      EXPECT_FALSE(all) << c.name;
    }
  }
}

// The engine's drawing in bands of rows on several threads: every thread
// count draws the frame of one thread byte for byte (bands that begin
// between light rows take the light row above them), and the count is
// limited to one thread for every 8 rows.
TEST_F(LitFrameTest, EveryDrawThreadCountDrawsTheImageOfOneThread) {
  std::mt19937 random(78);
  for (std::int32_t bytes : {2, 4}) {
    for (std::int32_t n : {0, 1, 5}) {
      random_lit_frame(random, bytes, n);
      engine__set_draw_threads(1);
      const std::vector<std::uint8_t> one = drawn();
      for (std::int32_t threads : {2, 3, 7, 25, 40}) {
        engine__set_draw_threads(threads);
        EXPECT_EQ(engine__draw_threads(), threads == 40 ? 25 : threads);
        const std::vector<std::uint8_t> many = drawn();
        EXPECT_TRUE(many == one) << bytes << " bytes, n = " << n << ", " << threads << " threads";
      }
    }
  }
}

// A quad lit by a light above its centre: no light gives the ambient base
// colour everywhere; a full-intensity light saturates the centre at the
// channel masks and falls off towards the edges; a shadow box keeps its
// pixels at the base colour.
TEST_F(LitFrameTest, LitQuadSaturatesAtTheMaskAndShadowKeepsTheBase) {
  struct quad_case {
    const char* name;
    float intensity;
    bool shadow;
  };
  const quad_case cases[] = {{"no light", 0.0f, false}, {"bright light", 8.0f, false}, {"bright light, shadow box", 8.0f, true}};
  for (const quad_case& c : cases) {
    define(128, 128, 4, 128.0f, 1);
    world = scene();
    test_texture white = solid_texture(0x7FFF);
    const std::vector<std::array<float, 2>> uv = {{0, 0}, {0, 0}, {0, 0}, {0, 0}};
    polygon_record* p = add(world.add_face({{-10, 10, 20}, {10, 10, 20}, {10, -10, 20}, {-10, -10, 20}}, uv, &white,
                                           packed_light(0.25f, 0.25f, 0.25f)));
    ASSERT_NE(p, nullptr);
    scene_light light = make_light({0, 0, 17}, 9, {c.intensity, c.intensity, c.intensity});
    entry_builder e(&light, nullptr);
    if (c.shadow) e.add_box(40, 40, 60, 60);
    if (c.intensity > 0.0f) p->light_list = e.entry;
    engine__clear_screen(0);
    engine__draw();
    auto pixel = [](std::int32_t x, std::int32_t y) {
      std::uint32_t v;
      std::memcpy(&v, engine.screen.pixels + y * engine.screen.bytes_per_row + x * 4, 4);
      return v;
    };
    const std::uint32_t base = pixel(64 - 60 + 1, 64 - 60 + 1);
    EXPECT_EQ(base, 0x3E3E3Eu) << c.name << ": 0.25 x 31 x 8 at the corner, out of the light's reach";
    if (c.intensity == 0.0f) {
      for (std::int32_t y = 5; y < 123; ++y)
        for (std::int32_t x = 5; x < 123; ++x) ASSERT_EQ(pixel(x, y), base) << x << "," << y;
    } else {
      EXPECT_EQ(pixel(64, 64), 0xFFFFFFu & (engine.screen.red_mask | engine.screen.green_mask | engine.screen.blue_mask))
          << c.name;
      EXPECT_EQ(pixel(50, 50), c.shadow ? base : 0xFFFFFFu) << c.name;
      EXPECT_EQ(pixel(40, 64), 0xFFFFFFu) << c.name << ": beside the shadow box";
    }
    write_png(std::string("lit_quad_") + (c.shadow ? "shadow" : c.intensity > 0 ? "light" : "dark"));
  }
}

}  // namespace
}  // namespace raster_test

namespace raster_test {
namespace {

class LitFrameMemoryTest : public SpanLightTest {};

// Light records, their outline scanners (and the shadowed intervals) are
// checked against the frame memory's end before each is written: a polygon
// with more lights or shadow outlines than the memory above the frame top
// holds ends with the engine's report (the work memory ends where its heap
// block ends, so AddressSanitizer sees any byte written beyond it).
TEST_F(LitFrameMemoryTest, LightsBeyondTheFrameMemoryEndWithTheReport) {
  struct memory_case {
    const char* name;
    std::int32_t lights;
    std::int32_t shadows;
    bool fatal;
  };
  const memory_case cases[] = {
      {"a few lights with shadows", 4, 3, false},
      {"more light records than fit", 400, 0, true},
      {"more outline scanners than fit", 1, 700, true},
  };
  for (const memory_case& c : cases) {
    SCOPED_TRACE(c.name);
    auto run = [&] {
      // Static tables of 64 x 64 at 4 bytes plus a little over the 10000
      // bytes kept free above the frame top for one polygon.
      define(64, 64, 4, 64.0f, 1, 64 * 4 + 64 * sizeof(void*) + 64 * 4 + 64 * 64 * 4 + 64 + 40000);
      test_texture white = solid_texture(0x7FFF);
      const std::vector<std::array<float, 2>> uv = {{0, 0}, {0, 0}, {0, 0}, {0, 0}};
      polygon_record* p = add(world.add_face({{-10, 10, 10}, {10, 10, 10}, {10, -10, 10}, {-10, -10, 10}}, uv, &white));
      ASSERT_NE(p, nullptr);
      std::vector<scene_light> lights(static_cast<std::size_t>(c.lights), make_light({0, 0, 8}, 20, {1, 1, 1}));
      std::vector<std::unique_ptr<entry_builder>> entries;
      received_light* list = nullptr;
      for (scene_light& l : lights) {
        entries.push_back(std::make_unique<entry_builder>(&l, list));
        // Thin separate boxes: one interval each on every row.
        for (std::int32_t k = 0; k < c.shadows; ++k) {
          if (entries.back()->write + 64 > entries.back()->bytes + sizeof entries.back()->bytes) {
            entries.push_back(std::make_unique<entry_builder>(&l, entries.back()->entry));
          }
          const float x = static_cast<float>(k % 30) * 2.0f;
          entries.back()->add_box(x, 0.0f, x + 1.0f, 64.0f);
        }
        list = entries.back()->entry;
      }
      p->light_list = list;
      engine__clear_screen(0);
      engine__draw();
    };
    if (c.fatal) {
      EXPECT_FATAL_END("fatalerror", "memory__need_new_work_memory_pointer: polygon work memory is full", nullptr, run());
    } else {
      run();
      EXPECT_EQ(engine.polygons_drawn, 1u);
    }
  }
}

}  // namespace
}  // namespace raster_test

namespace raster_test {
namespace {

// A forked child (as a death test is) has none of its parent's drawing
// threads: it draws the parent's image on its own thread.
TEST_F(LitFrameTest, AForkedChildDrawsOnItsOwnThread) {
  std::mt19937 random(79);
  random_lit_frame(random, 2, 1);
  engine__set_draw_threads(3);
  const std::vector<std::uint8_t> parent = drawn();
  EXPECT_EXIT_1("drawn alike", {
    engine__clear_screen(0);
    engine__draw();
    const bool same = std::equal(parent.begin(), parent.end(), engine.screen.pixels);
    std::fprintf(stderr, same && engine__draw_threads() == 1 ? "drawn alike\n" : "drawn otherwise\n");
    std::exit(1);
  });
}

}  // namespace
}  // namespace raster_test
