#include <algorithm>
#include <cmath>

#include "raster_random.h"
#include "raster_scene.h"

namespace raster_test {
namespace {

class SpanBufferTest : public RasterTest {};

// The texel of polygon id (1 .. 32767), spread over the colours by an odd
// factor so that the picture shows the polygons apart, and the id back from
// a 4-byte pixel drawn at full light (0 where nothing was drawn).
constexpr std::uint32_t spread = 12345;
std::uint16_t id_texel(std::uint32_t id) { return static_cast<std::uint16_t>(id * spread & 0x7FFFu); }
std::uint32_t id_of_pixel(std::uint32_t p) {
  static const std::vector<std::uint32_t> ids = [] {
    std::vector<std::uint32_t> back(0x8000);
    for (std::uint32_t id = 0; id < 0x8000; ++id) back[id * spread & 0x7FFFu] = id;
    return back;
  }();
  return ids[(p >> 19 & 31u) << 10 | (p >> 11 & 31u) << 5 | (p >> 3 & 31u)];
}

std::uint32_t pixel_at(std::int32_t x, std::int32_t y) {
  std::uint32_t p;
  std::memcpy(&p, engine.screen.pixels + static_cast<std::intptr_t>(y) * engine.screen.bytes_per_row + 4 * x, 4);
  return p;
}

// Row lists sorted and disjoint inside the screen; every chain's back links
// hold, its rows ascend and within a row its spans run left to right; no
// pixel belongs to two spans. Returns the owner (index + 1) of every pixel.
std::vector<std::int32_t> check_span_buffer(const std::vector<polygon_record*>& polygons) {
  const std::int32_t w = engine.screen.width, h = engine.screen.height;
  for (std::int32_t y = 0; y < h; ++y) {
    std::int32_t last = -1;
    for (const engine_span* s = engine.row_span_heads[y]; s != nullptr; s = s->row_link) {
      EXPECT_EQ(s->row, y);
      EXPECT_GT(s->left_x, last) << "row " << y;
      EXPECT_LE(s->left_x, s->right_x);
      EXPECT_LT(s->right_x, w);
      last = s->right_x;
    }
  }
  std::vector<std::int32_t> owner(static_cast<std::size_t>(w) * h, 0);
  for (std::size_t i = 0; i < polygons.size(); ++i) {
    engine_span* const* link = &polygons[i]->span_chain;
    std::int32_t row = -1, column = -1;
    for (const engine_span* s = *link; s != nullptr; link = &s->polygon_link, s = s->polygon_link) {
      EXPECT_EQ(s->back_link, link);
      EXPECT_TRUE(s->row > row || (s->row == row && s->left_x > column)) << "chain order of polygon " << i;
      row = s->row;
      column = s->right_x;
      for (std::int32_t x = s->left_x; x <= s->right_x; ++x) {
        std::int32_t& o = owner[static_cast<std::size_t>(s->row) * w + x];
        EXPECT_EQ(o, 0) << "pixel " << x << "," << s->row << " in two spans";
        o = static_cast<std::int32_t>(i + 1);
      }
    }
  }
  return owner;
}

struct random_frame_case {
  std::int32_t width, height, polygons, frames;
};

// The span buffer against a brute-force renderer: per pixel the polygon with
// the largest w among those covering it (the later one on equal depth).
TEST_F(SpanBufferTest, AgreesWithBruteForceOnRandomOverlappingFaces) {
  const random_frame_case cases[] = {{320, 200, 60, 6}, {640, 480, 120, 3}};
  std::mt19937 random(12345);
  std::int64_t pixels_compared = 0, crossing_pixels = 0, visibility_checks = 0;
  for (const random_frame_case& c : cases) {
    for (std::int32_t frame = 0; frame < c.frames; ++frame) {
      SCOPED_TRACE(std::to_string(c.width) + "x" + std::to_string(c.height) + " frame " + std::to_string(frame));
      define(c.width, c.height, 4, 0.8f * static_cast<float>(c.width), 8);
      world = scene();
      std::vector<test_texture> textures;
      textures.reserve(static_cast<std::size_t>(c.polygons));
      std::vector<vertex_run> runs;
      std::vector<polygon_record*> records;
      const random_face_spec spec{20.0f, 400.0f, 0.2f, 60.0f, 0.6f};
      for (std::int32_t i = 0; i < c.polygons; ++i) {
        textures.push_back(solid_texture(id_texel(static_cast<std::uint32_t>(i + 1)), 4, 4));
        const planar_face pf = random_planar_face(random, spec);
        face& f = world.add_face(pf.corners, pf.uv, &textures.back());
        polygon_record* clipped = add(f, 0);
        runs.push_back(clipped != nullptr ? vertices_of(clipped) : vertex_run{});
        polygon_record* p = add(f, 1);
        if (p != nullptr) records.push_back(p);
      }
      // Polygons that lost every span stay listed; the check walks them all.
      std::vector<polygon_record*> listed;
      for (polygon_record* p = engine.draw_list_head; p != nullptr; p = p->next) listed.push_back(p);
      const std::vector<std::int32_t> owner = check_span_buffer(listed);
      engine__clear_screen(0);
      engine__draw();

      const std::int32_t w = c.width, h = c.height;
      for (std::int32_t y = 0; y < h; ++y) {
        std::vector<row_span> rows(runs.size());
        for (std::size_t i = 0; i < runs.size(); ++i)
          rows[i] = runs[i].size() >= 2 ? reference_row(runs[i], y) : row_span{false, 0, 0, 0, 0};
        auto covers = [&](std::size_t i, std::int32_t x) {
          return rows[i].covered && rows[i].left_x <= x && x <= rows[i].right_x;
        };
        for (std::int32_t x = 0; x < w; ++x) {
          std::int32_t best = -1;
          float best_w = 0.0f;
          for (std::size_t i = 0; i < runs.size(); ++i) {
            if (!covers(i, x)) continue;
            const float d = reference_depth(rows[i], x);
            if (best < 0 || d >= best_w) {
              best = static_cast<std::int32_t>(i);
              best_w = d;
            }
          }
          const std::uint32_t drawn = id_of_pixel(pixel_at(x, y));
          const std::int32_t span_owner = owner[static_cast<std::size_t>(y) * w + x];
          // The draw writes exactly the spans, with its polygon's texture.
          // (Each polygon has a texture of its own, at its id - 1.)
          const std::uint32_t expected_drawn =
              span_owner == 0 ? 0u : static_cast<std::uint32_t>(
                                         reinterpret_cast<const test_texture*>(
                                             listed[static_cast<std::size_t>(span_owner - 1)]->face_texture) -
                                         textures.data() + 1);
          ASSERT_EQ(drawn, expected_drawn) << "pixel " << x << "," << y;
          ++pixels_compared;
          ASSERT_EQ(drawn != 0, best >= 0) << "coverage at " << x << "," << y;
          if (best < 0) {
            ++visibility_checks;
            EXPECT_EQ(engine__is_point_visible(x, y, 100.0f), 1);
            continue;
          }
          const auto got = static_cast<std::size_t>(drawn - 1);
          const auto want = static_cast<std::size_t>(best);
          if (got != want) {
            // Only on a crossing column of the nearest polygon: where its depth
            // line crosses (or meets) another covering line next to x. A
            // crossing column given to the later of two polygons can then
            // also pass to a third one.
            ASSERT_TRUE(covers(got, x));
            bool crossing = false;
            for (std::size_t j = 0; j < runs.size() && !crossing; ++j) {
              if (j == want || !covers(j, x)) continue;
              bool have = false;
              float d0 = 0.0f;
              for (std::int32_t k = x - 1; k <= x + 1; ++k) {
                if (!covers(j, k) || !covers(want, k)) continue;
                const float d = reference_depth(rows[want], k) - reference_depth(rows[j], k);
                if (std::fabs(d) <= 1e-4f * best_w) crossing = true;
                if (have && (d > 0) != (d0 > 0)) crossing = true;
                d0 = d;
                have = true;
              }
            }
            ASSERT_TRUE(crossing) << "pixel " << x << "," << y << " drawn by " << got << " nearest " << want;
            ++crossing_pixels;
            continue;
          }
          const float surface = engine.perspective / best_w;
          if (surface > 12.0f) {
            ++visibility_checks;
            EXPECT_EQ(engine__is_point_visible(x, y, surface + 30.0f), 1) << x << "," << y;
            EXPECT_EQ(engine__is_point_visible(x, y, surface + 34.0f + 0.01f * surface), 0) << x << "," << y;
          }
        }
      }
      // Enough polygons stay visible for the comparison to mean something.
      std::vector<bool> seen(runs.size() + 1, false);
      std::int32_t visible = 0;
      for (std::int32_t y = 0; y < h; ++y)
        for (std::int32_t x = 0; x < w; ++x) {
          const std::uint32_t id = id_of_pixel(pixel_at(x, y));
          if (id != 0 && !seen[id]) {
            seen[id] = true;
            ++visible;
          }
        }
      EXPECT_GT(visible, c.polygons / 3);
      if (frame == 0) write_png("span_buffer_" + std::to_string(c.width) + "x" + std::to_string(c.height));
    }
  }
  EXPECT_LT(crossing_pixels * 200, pixels_compared);
  EXPECT_GT(visibility_checks, 100000);
}

TEST_F(SpanBufferTest, EqualDepthGoesToTheLaterPolygonAndHiddenOnesCostNothing) {
  define(320, 200, 4, 160.0f, 8);
  test_texture t = solid_texture(0x1234);
  const std::vector<vec3> square = {{-50, 50, 100}, {50, 50, 100}, {50, -50, 100}, {-50, -50, 100}};
  const std::vector<std::array<float, 2>> uv = {{0, 0}, {1, 0}, {1, 1}, {0, 1}};
  polygon_record* first = add(world.add_face(square, uv, &t));
  ASSERT_NE(first, nullptr);
  polygon_record* second = add(world.add_face(square, uv, &t));
  ASSERT_NE(second, nullptr);
  EXPECT_EQ(engine__polygon_is_visible(first), nullptr);
  EXPECT_EQ(engine__polygon_is_visible(second), second);

  // Wholly behind: null, and neither the frame top nor the spans change.
  std::uint8_t* top = engine.frame_top;
  const std::vector<vec3> behind = {{-40, 40, 150}, {40, 40, 150}, {40, -40, 150}, {-40, -40, 150}};
  EXPECT_EQ(add(world.add_face(behind, uv, &t)), nullptr);
  EXPECT_EQ(engine.frame_top, top);
  EXPECT_EQ(engine.polygons_submitted, 3u);
  EXPECT_EQ(engine.polygons_accepted, 2u);
  engine__clear_screen(0);
  engine__draw();
  EXPECT_EQ(engine.polygons_drawn, 1u);
}

// A nearer polygon inside a farther one splits the farther one's rows: the
// left piece is a copy just before the right piece in the farther chain.
TEST_F(SpanBufferTest, NearerPolygonInsideSplitsTheFartherRows) {
  define(320, 200, 4, 160.0f, 8);
  test_texture t = solid_texture(0x1234);
  const std::vector<std::array<float, 2>> uv = {{0, 0}, {1, 0}, {1, 1}, {0, 1}};
  polygon_record* far = add(world.add_face({{-80, 60, 100}, {80, 60, 100}, {80, -60, 100}, {-80, -60, 100}}, uv, &t));
  polygon_record* near = add(world.add_face({{-10, 10, 50}, {10, 10, 50}, {10, -10, 50}, {-10, -10, 50}}, uv, &t));
  ASSERT_NE(far, nullptr);
  ASSERT_NE(near, nullptr);
  std::vector<const engine_span*> near_rows(200, nullptr);
  for (const engine_span* s = near->span_chain; s != nullptr; s = s->polygon_link) near_rows[s->row] = s;
  std::int32_t split_rows = 0;
  for (const engine_span* s = far->span_chain; s != nullptr; s = s->polygon_link) {
    const engine_span* n = near_rows[s->row];
    if (n == nullptr) continue;
    // Left piece, then the nearer span, then the right piece, in the row and
    // in the farther chain.
    ASSERT_EQ(s->right_x + 1, n->left_x);
    ASSERT_EQ(s->row_link, n);
    ASSERT_NE(s->polygon_link, nullptr);
    EXPECT_EQ(n->row_link, s->polygon_link);
    EXPECT_EQ(s->polygon_link->left_x, n->right_x + 1);
    // The pieces keep the farther depth line.
    EXPECT_NEAR(s->right_w, 160.0f / 100.0f, 1e-5f);
    EXPECT_NEAR(s->polygon_link->left_w, 160.0f / 100.0f, 1e-5f);
    ++split_rows;
    s = s->polygon_link;
  }
  EXPECT_EQ(split_rows, 64);
}

// Intersecting polygons: one change of owner per row, the crossing column
// going to the later polygon, next to the true crossing.
TEST_F(SpanBufferTest, IntersectingPolygonsSplitAtTheCrossingColumn) {
  define(320, 200, 4, 160.0f, 8);
  test_texture t = solid_texture(0x1234);
  const std::vector<std::array<float, 2>> uv = {{0, 0}, {1, 0}, {1, 1}, {0, 1}};
  // z = 100 + x / 2 and z = 100 - x / 3 + 5: they cross at x = 6.
  polygon_record* a = add(world.add_face({{-60, 40, 70}, {60, 40, 130}, {60, -40, 130}, {-60, -40, 70}}, uv, &t));
  polygon_record* b = add(world.add_face({{-60, 40, 125}, {60, 40, 85}, {60, -40, 85}, {-60, -40, 125}}, uv, &t));
  ASSERT_NE(a, nullptr);
  ASSERT_NE(b, nullptr);
  std::int32_t rows = 0;
  // The slanted top and bottom edges of the two trapezoids do not meet
  // between rows 60 and 140.
  for (const engine_span* s = b->span_chain; s != nullptr; s = s->polygon_link) {
    if (s->row < 60 || s->row >= 140) continue;
    const engine_span* left = engine.row_span_heads[s->row];
    ASSERT_NE(left, nullptr);

    // a is nearer on the left, b on the right.
    ASSERT_EQ(left->row_link, s);
    EXPECT_EQ(s->row_link, nullptr);
    EXPECT_EQ(left->right_x + 1, s->left_x);
    // The true crossing at camera x = 6 is screen column 160 + 160 * 6 / 103.
    const double crossing = 160.0 + 160.0 * 6.0 / 103.0;
    EXPECT_NEAR(s->left_x + 0.5, crossing, 1.0);
    ++rows;
  }
  EXPECT_EQ(rows, 80);
}

// A face x0 .. x1 wide and 80 high, its depth z0 at x0 and z1 at x1.
struct slanted_face {
  float x0, x1, z0, z1;
};

struct hidden_left_part_case {
  const char* name;
  std::vector<slanted_face> nearer;  // entered first, left to right
  slanted_face added;
  // What the added face keeps of each row: nothing, the columns right of
  // the first face, or its own right part after the crossing column.
  enum { nothing, right_of_first, right_part, whole } keeps;
};

// A new span is passed over the spans that hide its left part before it takes
// a record: hidden by one span or by a run of them it takes none and leaves
// the frame as it was; behind the first span only, it starts one column past
// it with the depth its own line has there; where it is nearer at either end
// of an overlap the general walk cuts it as before.
TEST_F(SpanBufferTest, NewSpansHiddenOnTheirLeftArePassedBeforeTheyTakeARecord) {
  const hidden_left_part_case cases[] = {
      {"within one farther-away span", {{-60, 60, 90, 110}}, {-20, 20, 150, 160}, hidden_left_part_case::nothing},
      {"behind two adjacent spans", {{-60, 0, 90, 110}, {0, 60, 110, 95}}, {-20, 20, 150, 140},
       hidden_left_part_case::nothing},
      {"behind the first span, then in the open", {{-60, 0, 90, 110}}, {-20, 40, 150, 120},
       hidden_left_part_case::right_of_first},
      {"behind two spans, then in the open", {{-60, -10, 90, 100}, {-10, 10, 100, 105}}, {-30, 40, 150, 120},
       hidden_left_part_case::right_of_first},
      {"nearer at the right end of the overlap", {{-60, 60, 100, 100}}, {-20, 20, 150, 60},
       hidden_left_part_case::right_part},
      {"nearer at the right end of the first span, which it passes", {{-60, 0, 100, 100}}, {-40, 40, 130, 30},
       hidden_left_part_case::right_part},
      {"nearer at the right end of the second span", {{-60, 0, 100, 100}, {0, 60, 100, 100}},
       {-20, 20, 150, 60}, hidden_left_part_case::right_part},
      {"at the same depth as the span around it", {{-60, 60, 100, 100}}, {-20, 20, 100, 100},
       hidden_left_part_case::whole},
  };
  const std::vector<std::array<float, 2>> uv = {{0, 0}, {1, 0}, {1, 1}, {0, 1}};
  auto corners = [](const slanted_face& f) {
    return std::vector<vec3>{{f.x0, 40, f.z0}, {f.x1, 40, f.z1}, {f.x1, -40, f.z1}, {f.x0, -40, f.z0}};
  };
  for (const hidden_left_part_case& c : cases) {
    SCOPED_TRACE(c.name);
    define(320, 200, 4, 160.0f, 8);
    world = scene();
    test_texture t = solid_texture(0x1234);
    std::vector<polygon_record*> nearer;
    for (const slanted_face& f : c.nearer) nearer.push_back(add(world.add_face(corners(f), uv, &t)));
    for (polygon_record* p : nearer) ASSERT_NE(p, nullptr);
    std::vector<engine_span> before;
    for (polygon_record* p : nearer)
      for (const engine_span* s = p->span_chain; s != nullptr; s = s->polygon_link) before.push_back(*s);
    face& added = world.add_face(corners(c.added), uv, &t);
    const vertex_run run = vertices_of(add(added, 0));
    std::uint8_t* const top = engine.frame_top;
    engine_span* const free_spans = engine.free_spans;
    polygon_record* p = add(added);

    if (c.keeps == hidden_left_part_case::nothing) {
      EXPECT_EQ(p, nullptr);
      EXPECT_EQ(engine.frame_top, top);
      EXPECT_EQ(engine.free_spans, free_spans);
      std::size_t i = 0;
      for (polygon_record* q : nearer)
        for (const engine_span* s = q->span_chain; s != nullptr; s = s->polygon_link, ++i) {
          ASSERT_LT(i, before.size());
          EXPECT_EQ(s->left_x, before[i].left_x);
          EXPECT_EQ(s->right_x, before[i].right_x);
          EXPECT_EQ(s->left_w, before[i].left_w);
          EXPECT_EQ(s->right_w, before[i].right_w);
        }
      EXPECT_EQ(i, before.size());
      continue;
    }
    ASSERT_NE(p, nullptr);
    // Rows where the added face meets a nearer one; above and below them it
    // keeps its whole rows.
    std::int32_t cut_rows = 0;
    for (const engine_span* s = p->span_chain; s != nullptr; s = s->polygon_link) {
      SCOPED_TRACE("row " + std::to_string(s->row));
      const row_span r = reference_row(run, s->row);
      ASSERT_TRUE(r.covered);
      // Every shape keeps the added span's right end and its line.
      EXPECT_EQ(s->right_x, r.right_x);
      EXPECT_EQ(s->right_w, r.right_w);
      const engine_span* first = engine.row_span_heads[s->row];
      const engine_span* before_s = nullptr;
      for (const engine_span* n = first; n != s; n = n->row_link) before_s = n;
      if (s->left_x > r.left_x) {
        ++cut_rows;
        // The nearer spans end just before the added one.
        ASSERT_NE(before_s, nullptr);
        EXPECT_EQ(before_s->right_x + 1, s->left_x);
      }
      switch (c.keeps) {
        case hidden_left_part_case::right_of_first: {
          // The left end cut past each nearer span as the walk does: the
          // span's line at the first column past it, then that line's.
          engine_span line{r.left_x, r.right_x, r.left_w, r.right_w, s->row, nullptr, nullptr, nullptr, 0.0f};
          line.depth_step = (r.right_w - r.left_w) * engine.reciprocal_table[r.right_x - r.left_x];
          for (const engine_span* n = first; n != s; n = n->row_link) {
            if (n->right_x < line.left_x) continue;
            line.left_w = span__depth_at(&line, n->right_x + 1);
            line.left_x = n->right_x + 1;
            line.depth_step = (line.right_w - line.left_w) * engine.reciprocal_table[line.right_x - line.left_x];
          }
          EXPECT_EQ(s->left_x, line.left_x);
          EXPECT_EQ(s->left_w, line.left_w);
          EXPECT_EQ(s->depth_step, line.depth_step);
          break;
        }
        case hidden_left_part_case::right_part:
          EXPECT_GE(s->left_x, r.left_x);
          EXPECT_LT(s->left_x, r.right_x);
          break;
        default:
          EXPECT_EQ(s->left_x, r.left_x);
          EXPECT_EQ(s->left_w, r.left_w);
          break;
      }
    }
    if (c.keeps == hidden_left_part_case::whole) {
      EXPECT_EQ(cut_rows, 0);
    } else {
      EXPECT_GT(cut_rows, 40);
    }
  }
}

struct visibility_case {
  const char* name;
  std::int32_t x, y;
  float z;
  std::int32_t visible;
};

TEST_F(SpanBufferTest, PointVisibility) {
  define(320, 200, 4, 160.0f, 8);
  test_texture t = solid_texture(0x1234);
  add(world.add_face({{-50, 50, 100}, {50, 50, 100}, {50, -50, 100}, {-50, -50, 100}},
                     {{0, 0}, {1, 0}, {1, 1}, {0, 1}}, &t));
  const visibility_case cases[] = {
      {"in front of the surface", 160, 100, 60.0f, 1},
      {"31 behind the surface", 160, 100, 131.0f, 1},
      {"33 behind the surface", 160, 100, 133.0f, 0},
      {"no span covers the pixel", 5, 5, 900.0f, 1},
      {"nearer than the near value after the 32", 5, 5, 39.0f, 0},
      {"left of the screen", -1, 100, 60.0f, 0},
      {"below the screen", 160, 200, 60.0f, 0},
  };
  for (const visibility_case& c : cases) EXPECT_EQ(engine__is_point_visible(c.x, c.y, c.z), c.visible) << c.name;
}

}  // namespace
}  // namespace raster_test
