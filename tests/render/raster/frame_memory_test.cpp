#include <cmath>

#include "core/report_capture.h"
#include "raster_random.h"
#include "raster_scene.h"

namespace raster_test {
namespace {

class FrameMemoryTest : public RasterTest {
 protected:
  // Static memory of a 640 x 480 screen at 2 bytes with the inner screen.
  static constexpr std::size_t static_bytes = 640 * 4 + 480 * sizeof(void*) + 640 * 4 + 1280 * 480;

  // Vertical strips side by side at one depth: none hides another, so every
  // strip keeps a span on every row.
  void add_strips(std::int32_t count, float width) {
    const std::vector<std::array<float, 2>> uv = {{0, 0}, {1, 0}, {1, 1}, {0, 1}};
    for (std::int32_t i = 0; i < count; ++i) {
      const float x0 = -320.0f + width * static_cast<float>(i);
      add(world.add_face({{x0, 300, 256}, {x0 + width, 300, 256}, {x0 + width, -300, 256}, {x0, -300, 256}}, uv, &t));
    }
  }
  test_texture t = solid_texture(0x1234);
};

constexpr const char* memory_full = "memory__need_new_work_memory_pointer: polygon work memory is full";

struct exhaustion_case {
  const char* name;
  std::size_t frame_bytes;
  std::int32_t strips;
  float width;
  bool fatal;
};

// The frame memory ends a frame that needs more with the engine's report and
// exit code 1, and nothing is written past the work memory on the way: the
// block ends where the heap allocation ends, so AddressSanitizer sees any
// byte beyond it. Spans, vertices and records are each checked before they
// are written, not only the 10000 bytes reserved per polygon.
TEST_F(FrameMemoryTest, AFrameThatNeedsMoreThanThereIsEndsWithTheReport) {
  const exhaustion_case cases[] = {
      {"many large polygons", 400000, 640, 1.0f, true},
      {"one polygon needs more than the 10000 reserved", 12000, 1, 640.0f, true},
      {"less than 10000 bytes left for the next polygon", 10000, 0, 1.0f, true},
      {"room enough", 400000, 8, 1.0f, false},
  };
  for (const exhaustion_case& c : cases) {
    SCOPED_TRACE(c.name);
    if (c.fatal) {
      EXPECT_FATAL_END("fatalerror", memory_full, nullptr, {
        define(640, 480, 2, 256.0f, 8, static_bytes + c.frame_bytes);
        add_strips(c.strips, c.width);
        add_strips(1, 1.0f);
      });
    } else {
      define(640, 480, 2, 256.0f, 8, static_bytes + c.frame_bytes);
      add_strips(c.strips, c.width);
      EXPECT_EQ(engine.polygons_accepted, static_cast<std::uint32_t>(c.strips));
      engine__clear_screen(0);
      engine__draw();
      EXPECT_EQ(engine.polygons_drawn, static_cast<std::uint32_t>(c.strips));
    }
  }
}

// Freed spans are reused: a frame of many polygons that hide each other in
// turn needs no more memory than the last of them.
TEST_F(FrameMemoryTest, HiddenSpansGoBackToTheFreeList) {
  define(640, 480, 2, 256.0f, 8, static_bytes + 200000);
  const std::vector<std::array<float, 2>> uv = {{0, 0}, {1, 0}, {1, 1}, {0, 1}};
  for (std::int32_t i = 0; i < 200; ++i) {
    const float z = 400.0f - static_cast<float>(i);
    add(world.add_face({{-z, z, z}, {z, z, z}, {z, -z, z}, {-z, -z, z}}, uv, &t));
  }
  EXPECT_EQ(engine.polygons_accepted, 200u);
  std::int32_t use[6];
  engine__get_memory_use(use);
  EXPECT_LT(use[4] - static_cast<std::int32_t>(static_bytes), 100000);
}

float wild(std::mt19937& r) {
  switch (r() % 6) {
    case 0:
      return 0.0f;
    case 1:
      return uniform(r, -1.0f, 1.0f) * std::exp(uniform(r, 0.0f, 69.0f));  // up to 1e30
    case 2:
      return uniform(r, -3000.0f, 3000.0f);
    default:
      return uniform(r, -300.0f, 300.0f);
  }
}

float finite_or_zero(float v) { return std::isfinite(v) ? v : (std::isnan(v) ? 0.0f : std::copysign(1e30f, v)); }

struct hostile_clip_case {
  const char* name;
  clip_description clip;
};

// Degenerate and far-off faces, huge coordinates and clip bounds beyond the
// screen: the engine neither crashes nor writes a byte outside the screen.
TEST_F(FrameMemoryTest, HostileFacesNeverWriteOutsideTheScreen) {
  const hostile_clip_case clips[] = {
      {"the screen", {8, 0, 320, 0, 200}},
      {"bounds beyond the screen", {2, -1000, 9000, -600, 7000}},
      {"near value 0", {0, 0, 320, 0, 200}},
  };
  std::mt19937 random(4242);
  for (const hostile_clip_case& c : clips) {
    SCOPED_TRACE(c.name);
    for (std::int32_t bytes : {2, 4}) {
      memory.assign(engine_work_memory_size, 0);
      engine__set_work_memory(memory.data(), memory.data() + memory.size());
      // Our own pixel buffer with guard bands around it.
      const std::size_t guard = 4096;
      const engine_screen s = screen_of(320, 200, bytes);
      std::vector<std::uint8_t> pixels(guard + static_cast<std::size_t>(s.bytes_per_row) * s.height + guard, 0x5A);
      engine_screen with_buffer = s;
      with_buffer.pixels = pixels.data() + guard;
      engine__set_defined_screen_and_alloc_static_members(&with_buffer, 0);
      engine__set_perspective(256.0f);
      engine__set_clip_description(&c.clip);
      test_texture tex = random_texture(random, 16, 8);
      for (std::int32_t frame = 0; frame < 4; ++frame) {
        engine__frame_init();
        world = scene();
        for (std::int32_t i = 0; i < 1500; ++i) {
          std::vector<vec3> corners;
          const std::uint32_t kind = random() % 4;
          vec3 base{wild(random), wild(random), wild(random)};
          for (std::int32_t k = 0; k < 4; ++k) {
            vec3 p = base;
            if (kind == 1) {  // collinear
              const float a = static_cast<float>(k) * uniform(random, -50.0f, 50.0f);
              p = {base.x + a, base.y + 2 * a, base.z + 0.5f * a};
            } else if (kind >= 2) {
              p = {wild(random), wild(random), wild(random)};
            }  // kind 0: all corners at one point
            corners.push_back(p);
          }
          std::vector<std::array<float, 2>> uv;
          for (std::int32_t k = 0; k < 4; ++k) uv.push_back({wild(random), wild(random)});
          face& f = world.add_face(corners, uv, &tex);
          for (float& v : world.projected) v = finite_or_zero(v);
          // Sometimes a projection that does not match the points.
          if (random() % 4 == 0) {
            for (std::int32_t k = 0; k < 4; ++k) {
              world.projected[2 * (f.vertices[k] / 12)] = wild(random);
              world.projected[2 * (f.vertices[k] / 12) + 1] = wild(random);
            }
          }
          add(f, static_cast<std::int32_t>(random() % 8 != 0));
        }
        for (std::int32_t y = 0; y < s.height; ++y)
          for (const engine_span* sp = engine.row_span_heads[y]; sp != nullptr; sp = sp->row_link) {
            ASSERT_GE(sp->left_x, 0);
            ASSERT_LE(sp->left_x, sp->right_x);
            ASSERT_LT(sp->right_x, s.width);
          }
        engine__clear_screen(0);
        engine__draw();
        for (std::int32_t q = 0; q < 100; ++q)
          engine__is_point_visible(static_cast<std::int32_t>(random() % 400) - 40,
                                   static_cast<std::int32_t>(random() % 300) - 50, wild(random));
      }
      for (std::size_t i = 0; i < guard; ++i) {
        ASSERT_EQ(pixels[i], 0x5A) << "before the screen, " << bytes << " bytes";
        ASSERT_EQ(pixels[pixels.size() - 1 - i], 0x5A) << "after the screen, " << bytes << " bytes";
      }
      EXPECT_GT(engine.polygons_drawn, 0u);
    }
  }
}

}  // namespace
}  // namespace raster_test

namespace raster_test {
namespace {

// Scratch records hold an address: pointer-sized, and none is taken past
// the frame end.
TEST_F(FrameMemoryTest, ScratchRecordsStopAtTheFrameEnd) {
  EXPECT_EQ(engine_scratch_record_size, 16);
  define(64, 32, 2, 256.0f, 8);
  memory__scratch_begin(engine.frame_end - 2 * engine_scratch_record_size);
  EXPECT_EQ(memory__scratch_take(), engine.frame_end - 2 * engine_scratch_record_size);
  EXPECT_EQ(memory__scratch_take(), engine.frame_end - engine_scratch_record_size);
  EXPECT_FATAL_END("fatalerror", memory_full, nullptr, memory__scratch_take());
}

}  // namespace
}  // namespace raster_test
