#include <cmath>
#include <cstring>
#include <limits>
#include <string>

#include "raster_random.h"
#include "raster_scene.h"
#include "render/raster/draw_polygon.h"
#include "render/raster/span_kernel.h"
#include "render/raster/span_light.h"

namespace raster_test {
namespace {

struct named_kernel {
  const char* name;
  span_kernel kernel;
};

std::vector<named_kernel> kernels(std::int32_t bytes) {
  std::vector<named_kernel> k;
  k.push_back({"reference", bytes == 2 ? draw__span_reference_2 : draw__span_reference_4});
  k.push_back({"sse2", bytes == 2 ? draw__span_sse2_2 : draw__span_sse2_4});
  if (span_kernel avx2 = draw__span_avx2(bytes)) k.push_back({"avx2", avx2});
  return k;
}

class DrawTest : public RasterTest {};

// A span of `count` columns from x with the row terms p over the whole of
// the texture (v in texel rows), lit by base + slope x t (each times the
// channel multiplier) on the screen's colour masks; not sloped, no lanes.
span_kernel_args textured_span(const test_texture& t, std::int32_t x, std::int32_t count, const float p[4],
                               float u_left, float du, float v_left, float dv, float base, float slope) {
  span_kernel_args a{};
  a.x = x;
  a.count = count;
  a.p0 = p[0];
  a.p1 = p[1];
  a.p2 = p[2];
  a.p3 = p[3];
  a.u_left = u_left;
  a.du = du;
  a.v_left = v_left * static_cast<float>(t.x_size);
  a.dv = dv * static_cast<float>(t.x_size);
  a.texels = t.texels.data();
  a.u_mask = t.x_size - 1;
  a.v_mask = (t.y_size - 1) * t.x_size;
  a.mask[0] = engine.screen.red_mask;
  a.mask[1] = engine.screen.green_mask;
  a.mask[2] = engine.screen.blue_mask;
  for (int k = 0; k < 3; ++k) {
    a.light_base[k] = base * engine.channel_multiplier[k];
    a.light_slope[k] = slope * engine.channel_multiplier[k];
  }
  return a;
}

// One pixel at column 0 with t = 0: u = round(u left), v = round(v left).
span_kernel_args one_pixel(std::uint8_t* destination, const test_texture& t, float u, float v, float light) {
  const float p[4] = {1.0f, 0.0f, 1.0f, 0.0f};
  span_kernel_args a = textured_span(t, 0, 1, p, u, 0.0f, v, 0.0f, light, 0.0f);
  a.destination = destination;
  return a;
}

std::uint32_t run_one(const span_kernel_args& a, span_kernel k) {
  std::uint32_t out = 0;
  span_kernel_args b = a;
  b.destination = reinterpret_cast<std::uint8_t*>(&out);
  k(b);
  return out;
}

struct wrap_case {
  float u, v;
  std::uint32_t index;
};

TEST_F(DrawTest, NegativeTextureCoordinatesWrapThroughTheMasks) {
  define(64, 8, 4);
  test_texture t{8, 4, {}};
  for (std::uint16_t i = 0; i < 32; ++i) t.texels.push_back(static_cast<std::uint16_t>(i + 1));
  const wrap_case cases[] = {
      {-1, -1, 31}, {-3, 0, 5}, {-8, -4, 0}, {-9, -2, 23}, {5, 1, 13}, {13, 5, 13}, {-1.4f, -0.6f, 31}, {-2.5f, 0, 6},
  };
  for (const named_kernel& k : kernels(4)) {
    for (const wrap_case& c : cases) {
      const std::uint32_t texel = c.index + 1;
      const std::uint32_t expected = (texel >> 10 & 31) << 19 | (texel >> 5 & 31) << 11 | (texel & 31) << 3;
      EXPECT_EQ(run_one(one_pixel(nullptr, t, c.u, c.v, 1.0f), k.kernel), expected)
          << k.name << " u " << c.u << " v " << c.v;
    }
  }
}

struct light_case {
  const char* name;
  std::int32_t bytes;
  std::uint16_t texel;
  float light;
  std::uint32_t pixel;
};

// Full light brings 31 to the top of each mask; a factor above 1.0
// saturates at the mask and a negative one gives 0, never spilling.
TEST_F(DrawTest, LightFactorsScaleClampAndStayInTheirChannel) {
  const light_case cases[] = {
      {"32-bit white at full light", 4, 0x7FFF, 1.0f, 0xF8F8F8},
      {"32-bit (1, 2, 3) at full light", 4, 1 << 10 | 2 << 5 | 3, 1.0f, 0x081018},
      {"32-bit saturates", 4, 0x7FFF, 4.0f, 0xFFFFFF},
      {"32-bit (8, 8, 8) at 4.0", 4, 8 << 10 | 8 << 5 | 8, 4.0f, 0xFFFFFF},
      {"32-bit half light", 4, 0x7FFF, 0.5f, 0x7C7C7C},
      {"32-bit negative light", 4, 0x7FFF, -1.0f, 0},
      {"16-bit white at full light", 2, 0x7FFF, 1.0f, 0xFFDF},
      {"16-bit (8, 8, 8) at 4.0", 2, 8 << 10 | 8 << 5 | 8, 4.0f, 0xFFFF},
      {"16-bit red at 1.5", 2, 31 << 10, 1.5f, 0xF800},
      {"16-bit blue at 1.5", 2, 31, 1.5f, 0x1F},
      {"16-bit negative light", 2, 0x7FFF, -0.2f, 0},
  };
  for (const light_case& c : cases) {
    define(64, 8, c.bytes);
    test_texture t = solid_texture(c.texel);
    for (const named_kernel& k : kernels(c.bytes)) {
      // Lanes of the SIMD loops as well as the scalar tail.
      std::uint32_t out[20];
      span_kernel_args a = one_pixel(reinterpret_cast<std::uint8_t*>(out), t, 0, 0, c.light);
      a.count = c.bytes == 4 ? 20 : 40;
      k.kernel(a);
      for (std::int32_t i = 0; i < a.count; ++i) {
        std::uint32_t p = 0;
        std::memcpy(&p, reinterpret_cast<std::uint8_t*>(out) + i * c.bytes, static_cast<std::size_t>(c.bytes));
        ASSERT_EQ(p, c.pixel) << c.name << " " << k.name << " pixel " << i;
      }
    }
  }
}

// A span of n + 1 columns writes exactly n + 1 pixels, whatever the loop.
TEST_F(DrawTest, SpanOfNPlusOneColumnsDrawsNPlusOnePixels) {
  for (std::int32_t bytes : {2, 4}) {
    define(64, 8, bytes);
    test_texture t = solid_texture(0x7FFF);
    for (const named_kernel& k : kernels(bytes)) {
      for (std::int32_t n = 0; n < 40; ++n) {
        std::vector<std::uint8_t> buffer(64 + 41 * 4 + 64, 0xAA);
        span_kernel_args a = one_pixel(buffer.data() + 64, t, 0, 0, 1.0f);
        a.count = n + 1;
        k.kernel(a);
        std::int32_t written = 0;
        for (std::size_t i = 0; i < buffer.size(); ++i) {
          if (buffer[i] != 0xAA) {
            ASSERT_GE(i, 64u) << k.name << " n " << n;
            ASSERT_LT(i, 64u + static_cast<std::size_t>((n + 1) * bytes)) << k.name << " n " << n;
            ++written;
          }
        }
        EXPECT_EQ(written, (n + 1) * bytes) << k.name << " n " << n;
      }
    }
  }
}

struct format_case {
  std::int32_t bytes;
  std::uint32_t red, green, blue;
};

// The SIMD loops against the scalar reference on random rows, textures and
// light factors (over 1.0, negative, sloped), at 2 and 4 bytes a pixel.
TEST_F(DrawTest, SimdLoopsAreBitIdenticalToTheReference) {
  const format_case formats[] = {{2, 0xF800, 0x07E0, 0x001F}, {2, 0x7C00, 0x03E0, 0x001F}, {4, 0xFF0000, 0xFF00, 0xFF},
                                 {4, 0xFF, 0xFF00, 0xFF0000}};
  std::mt19937 random(99);
  std::int64_t pixels = 0;
  for (const format_case& f : formats) {
    std::vector<test_texture> textures;
    for (std::int32_t i = 0; i < 16; ++i)
      textures.push_back(random_texture(random, 1 << (random() % 9), 1 << (random() % 9)));
    const std::vector<named_kernel> ks = kernels(f.bytes);
    for (std::int32_t n = 0; n < 4000; ++n) {
      const test_texture& t = textures[random() % textures.size()];
      span_kernel_args a{};
      const float xl = uniform(random, -50.0f, 600.0f);
      const float xr = xl + uniform(random, 0.0f, 400.0f);
      const float zl = std::exp(uniform(random, 0.0f, 8.0f));
      const float zr = std::exp(uniform(random, 0.0f, 8.0f));
      const float inverse = 1.0f / uniform(random, 50.0f, 600.0f);
      a.p0 = zl * inverse;
      a.p1 = zl * inverse - zr * inverse;
      a.p2 = (xr - xl) * (zr * inverse);
      a.p3 = 0.5f - xl;
      a.x = static_cast<std::int32_t>(xl) + static_cast<std::int32_t>(random() % 8);
      a.count = 1 + static_cast<std::int32_t>(random() % 300);
      const float range = (random() % 8 == 0) ? 1e6f : 300.0f;
      a.u_left = uniform(random, -range, range);
      a.v_left = uniform(random, -range, range) * static_cast<float>(t.x_size);
      a.du = uniform(random, -range, range);
      a.dv = uniform(random, -range, range) * static_cast<float>(t.x_size);
      a.texels = t.texels.data();
      a.u_mask = t.x_size - 1;
      a.v_mask = (t.y_size - 1) * t.x_size;
      a.mask[0] = f.red;
      a.mask[1] = f.green;
      a.mask[2] = f.blue;
      // A third of the cases within [0, 1]: the loops may then skip the limits.
      const bool within = random() % 3 == 0;
      for (int c = 0; c < 3; ++c) {
        const std::uint32_t m = a.mask[c];
        const float multiplier = std::ldexp(1.0f, __builtin_ctz(m) + __builtin_popcount(m) - 5);
        a.light_base[c] = (within ? uniform(random, 0.0f, 1.0f) : uniform(random, -0.5f, 3.0f)) * multiplier;
        a.light_slope[c] = uniform(random, -2.0f, 2.0f) * multiplier;
      }
      a.sloped = static_cast<std::int32_t>(random() % 2);
      std::vector<std::uint8_t> expected(static_cast<std::size_t>(a.count * f.bytes));
      a.destination = expected.data();
      ks[0].kernel(a);
      for (std::size_t k = 1; k < ks.size(); ++k) {
        std::vector<std::uint8_t> got(expected.size(), 0);
        a.destination = got.data();
        ks[k].kernel(a);
        ASSERT_TRUE(got == expected) << ks[k].name << " case " << n << " bytes " << f.bytes;
      }
      pixels += a.count;
    }
  }
  EXPECT_GT(pixels, 1000000);
}

// On the rows between light rows the loops take the light row parameter tl
// of each column from the last light row's terms: the values of the light
// interpolation row (span_light__parameters), 1 where the denominator is 0,
// the same in every loop. Each column is checked against a one-column span
// of constant factors base + slope x tl.
TEST_F(DrawTest, LightRowTermsGiveEachColumnTheInterpolationRowsParameter) {
  define(640, 8, 4);
  struct terms_case {
    const char* name;
    float q[4];
    float slope;  // x the channel multiplier
  };
  const terms_case cases[] = {
      {"ordinary terms", {0.04f, -0.01f, 11.0f, -37.5f}, 0.8f},
      {"denominator 0 everywhere", {0.5f, 0.0f, 0.0f, 3.0f}, 0.5f},
      {"denominator 0 at column 40", {0.3f, 0.02f, 0.0f, -40.0f}, 0.3f},
      {"parameters past 1, factors past the limits", {0.9f, -0.004f, 1.0f, 0.5f}, 3.0f},
  };
  std::mt19937 random(5);
  const test_texture t = random_texture(random, 16, 16);
  for (const terms_case& c : cases) {
    const float p[4] = {0.03f, 0.001f, 9.0f, -16.5f};
    span_kernel_args a = textured_span(t, 17, 150, p, 3.0f, 40.0f, 5.0f, 70.0f, 0.2f, c.slope);
    a.sloped = 1;
    a.light_q = c.q;
    std::vector<std::uint32_t> expected(static_cast<std::size_t>(a.count));
    a.destination = reinterpret_cast<std::uint8_t*>(expected.data());
    draw__span_reference_4(a);
    for (const named_kernel& k : kernels(4)) {
      std::vector<std::uint32_t> got(expected.size(), 0);
      a.destination = reinterpret_cast<std::uint8_t*>(got.data());
      k.kernel(a);
      EXPECT_EQ(got, expected) << k.name << ": " << c.name;
    }
    span_light_state s{};
    s.light_row = 0;
    for (int i = 0; i < 4; ++i) s.q[i] = c.q[i];
    const float* tl = span_light__parameters(&s, a.x, a.x + a.count);
    for (std::int32_t i = 0; i < a.count; ++i) {
      span_kernel_args one = a;
      one.x = a.x + i;
      one.count = 1;
      one.sloped = 0;
      one.light_q = nullptr;
      for (int k = 0; k < 3; ++k) one.light_base[k] = a.light_base[k] + a.light_slope[k] * tl[i];
      std::uint32_t pixel = 0;
      one.destination = reinterpret_cast<std::uint8_t*>(&pixel);
      // The texel of the column's own t, which the one-column span also takes.
      draw__span_reference_4(one);
      ASSERT_EQ(pixel, expected[static_cast<std::size_t>(i)]) << c.name << " column " << one.x;
    }
    if (std::string(c.name) == "denominator 0 at column 40") {
      EXPECT_EQ(tl[40 - a.x], 1.0f);
    }
    if (std::string(c.name) == "denominator 0 everywhere") {
      EXPECT_EQ(tl[0], 1.0f);
    }
  }
}

// The sloped loops that the span drawing enters per light segment (the AVX2
// loop's own, without its dispatch) draw what the reference draws, with the
// pixels' own t and with the last light row's terms, at every count of last
// pixels; any other kernel stands for itself.
TEST_F(DrawTest, SlopedLoopsEnteredDirectlyEqualTheReference) {
  std::mt19937 random(7);
  const test_texture t = random_texture(random, 32, 16);
  const float q[4] = {0.04f, -0.01f, 11.0f, -37.5f};
  for (std::int32_t bytes : {2, 4}) {
    define(64, 8, bytes);
    const span_kernel reference = bytes == 2 ? draw__span_reference_2 : draw__span_reference_4;
    const span_kernel_sloped other = draw__span_kernel_sloped(reference);
    EXPECT_EQ(other.own_t, reference);
    EXPECT_EQ(other.from_light_row, reference);
    const span_kernel avx2 = draw__span_avx2(bytes);
    if (avx2 == nullptr) continue;
    const span_kernel_sloped sloped = draw__span_kernel_sloped(avx2);
    for (const bool from_light_row : {false, true}) {
      for (std::int32_t count = 1; count <= 40; ++count) {
        const float p[4] = {0.03f, 0.001f, 9.0f, -2.5f};
        // Drawn in this order, one by one.
        const float u_left = uniform(random, -40.0f, 40.0f);
        const float du = uniform(random, -300.0f, 300.0f);
        const float v_left = uniform(random, -40.0f, 40.0f);
        const float dv = uniform(random, -300.0f, 300.0f);
        span_kernel_args a = textured_span(t, 3 + count, count, p, u_left, du, v_left, dv, 0.0f, 0.0f);
        for (int k = 0; k < 3; ++k) a.light_base[k] = uniform(random, -0.5f, 1.5f) * engine.channel_multiplier[k];
        span_lanes lanes;
        draw__prepare_lanes(a, &lanes);
        a.lanes = &lanes;
        for (int k = 0; k < 3; ++k) a.light_slope[k] = uniform(random, -2.0f, 2.0f) * engine.channel_multiplier[k];
        a.sloped = 1;
        a.light_q = from_light_row ? q : nullptr;
        // One pixel of margin on either side shows a store past the span.
        std::vector<std::uint8_t> expected(static_cast<std::size_t>((count + 2) * bytes), 0xA5);
        std::vector<std::uint8_t> got = expected;
        a.destination = expected.data() + bytes;
        reference(a);
        a.destination = got.data() + bytes;
        (from_light_row ? sloped.from_light_row : sloped.own_t)(a);
        ASSERT_TRUE(got == expected) << bytes << " bytes, count " << count << (from_light_row ? ", light row terms" : "");
      }
    }
  }
}

// Light factors far past the limits, infinite or not a number (as a zero
// denominator of the row terms gives them): every loop limits them as the
// reference does, at both pixel sizes, constant and sloped.
TEST_F(DrawTest, LightFactorsPastEveryLimitGiveTheReferencesPixels) {
  const float inf = std::numeric_limits<float>::infinity();
  const float nan = std::numeric_limits<float>::quiet_NaN();
  struct factor_case {
    const char* name;
    float base, slope;
    bool zero_denominator;  // t is then infinite, or not a number at t's zero
  };
  const factor_case cases[] = {
      {"not a number", nan, 0.0f, false},
      {"infinite", inf, 0.0f, false},
      {"minus infinite", -inf, 0.0f, false},
      {"negative past the 32-bit range", -3e9f, 0.0f, false},
      {"positive past the 32-bit range", 3e9f, 0.0f, false},
      {"minus zero and tiny negatives", -0.0f, -1e-30f, false},
      {"slope from far below to far above", -5e9f, 1e10f, false},
      {"infinite t", 0.2f, 0.5f, true},
  };
  std::mt19937 random(11);
  const test_texture t = random_texture(random, 32, 16);
  for (std::int32_t bytes : {2, 4}) {
    define(64, 8, bytes);
    const span_kernel reference = bytes == 2 ? draw__span_reference_2 : draw__span_reference_4;
    std::vector<named_kernel> ks = kernels(bytes);
    if (span_kernel avx2 = draw__span_avx2(bytes)) {
      const span_kernel_sloped sloped = draw__span_kernel_sloped(avx2);
      ks.push_back({"avx2 sloped", sloped.own_t});
    }
    for (const factor_case& c : cases) {
      for (const std::int32_t sloped : {0, 1}) {
        const float p[4] = {0.03f, c.zero_denominator ? 0.0f : 0.001f, c.zero_denominator ? 0.0f : 9.0f, -7.0f};
        span_kernel_args a = textured_span(t, 2, 21, p, 3.0f, 40.0f, 5.0f, 70.0f, c.base, c.slope);
        span_lanes lanes;
        draw__prepare_lanes(a, &lanes);
        a.lanes = &lanes;
        a.sloped = sloped;
        std::vector<std::uint8_t> expected(static_cast<std::size_t>(a.count * bytes));
        a.destination = expected.data();
        reference(a);
        for (const named_kernel& k : ks) {
          if (sloped == 0 && std::string(k.name) == "avx2 sloped") continue;
          std::vector<std::uint8_t> got(expected.size(), 0xA5);
          a.destination = got.data();
          k.kernel(a);
          EXPECT_TRUE(got == expected) << k.name << ", " << bytes << " bytes, " << c.name << (sloped ? ", sloped" : "");
        }
      }
    }
  }
}

// Whole frames drawn with the scalar loop and with the engine's own (fast)
// loop are the same, byte for byte.
TEST_F(DrawTest, FramesDrawnByTheFastLoopEqualTheReference) {
  std::mt19937 random(2024);
  for (std::int32_t bytes : {2, 4}) {
    for (std::int32_t size : {0, 1}) {
      const std::int32_t w = size == 0 ? 320 : 640, h = size == 0 ? 200 : 480;
      define(w, h, bytes, 0.8f * static_cast<float>(w), 8);
      world = scene();
      std::vector<test_texture> textures;
      for (std::int32_t i = 0; i < 8; ++i) textures.push_back(random_texture(random, 1 << (2 + random() % 6), 1 << (2 + random() % 6)));
      // A checker texture so that a person can see the perspective.
      test_texture checker{64, 64, std::vector<std::uint16_t>(64 * 64)};
      for (std::int32_t y = 0; y < 64; ++y)
        for (std::int32_t x = 0; x < 64; ++x)
          checker.texels[static_cast<std::size_t>(y) * 64 + x] = ((x / 8 + y / 8) & 1) != 0 ? 0x7FFF : 0x2108 | (x / 2);
      textures.push_back(checker);
      const random_face_spec spec{20.0f, 400.0f, 0.3f, 60.0f, 0.8f};
      for (std::int32_t i = 0; i < 80; ++i) {
        const planar_face pf = random_planar_face(random, spec);
        const std::uint32_t ambient =
            packed_light(uniform(random, 0.2f, 1.6f), uniform(random, 0.2f, 1.6f), uniform(random, 0.2f, 1.6f));
        add(world.add_face(pf.corners, pf.uv, &textures[random() % textures.size()], ambient));
      }
      const std::size_t frame_bytes = static_cast<std::size_t>(engine.screen.bytes_per_row) * h;
      engine__clear_screen(0);
      for (polygon_record* p = engine.draw_list_head; p != nullptr; p = p->next)
        if (p->span_chain != nullptr) draw__polygon(p, bytes == 2 ? draw__span_reference_2 : draw__span_reference_4);
      const std::vector<std::uint8_t> reference(engine.screen.pixels, engine.screen.pixels + frame_bytes);
      engine__clear_screen(0);
      engine__draw();
      const std::vector<std::uint8_t> fast(engine.screen.pixels, engine.screen.pixels + frame_bytes);
      EXPECT_TRUE(fast == reference) << w << "x" << h << " at " << bytes;
      std::size_t lit = 0;
      for (std::size_t i = 0; i < frame_bytes; ++i) lit += fast[i] != 0;
      EXPECT_GT(lit, frame_bytes / 4);
      write_png("textured_" + std::to_string(w) + "x" + std::to_string(h) + "_" + std::to_string(bytes * 8));
    }
  }
}

}  // namespace
}  // namespace raster_test

namespace raster_test {
namespace {

void shift_u_by_one(float* u, float*, texture*) { *u += 1.0f; }
void half_base_light(float out[3], std::uint32_t) { out[0] = out[1] = out[2] = 0.5f; }

// The registered texture animation moves (u, v) before drawing, and the
// registered base light replaces the decoded ambient word.
TEST_F(DrawTest, DrawingUsesTheRegisteredAnimationAndBaseLight) {
  define(64, 64, 4, 64.0f, 8);
  test_texture t{2, 1, {0x7FFF, 31 << 10}};
  const std::vector<std::array<float, 2>> uv = {{0.25f, 0}, {0.25f, 0}, {0.25f, 0}, {0.25f, 0}};
  add(world.add_face({{-10, 10, 100}, {10, 10, 100}, {10, -10, 100}, {-10, -10, 100}}, uv, &t));
  struct hook_case {
    const char* name;
    void (*transform)(float*, float*, texture*);
    void (*base)(float[3], std::uint32_t);
    std::uint32_t pixel;
  };
  const hook_case cases[] = {
      {"no animation, decoded ambient", nullptr, nullptr, 0xF8F8F8},
      {"u shifted by one texel", shift_u_by_one, nullptr, 0xF80000},
      {"half base light", nullptr, half_base_light, 0x7C7C7C},
  };
  for (const hook_case& c : cases) {
    engine__reset_hooks();
    engine_hooks h{};
    h.get_draw_size = hook_size;
    h.get_draw_pixels = hook_pixels;
    h.transform_coordinates = c.transform;
    h.get_face_base_light = c.base;
    engine__set_hooks(&h);
    engine__clear_screen(0);
    engine__draw();
    std::uint32_t p;
    std::memcpy(&p, engine.screen.pixels + 32 * engine.screen.bytes_per_row + 32 * 4, 4);
    EXPECT_EQ(p, c.pixel) << c.name;
  }
}

}  // namespace
}  // namespace raster_test

namespace raster_test {
namespace {

void project_nowhere(float out[2], const float[3]) { out[0] = out[1] = 0.0f; }

// Each module registers its own entries: a later registration keeps the
// entries it leaves null; the reset (or a table of nulls) brings back every
// default.
TEST(EngineHooks, RegistrationsKeepEachOthersEntries) {
  engine__reset_hooks();
  const engine_hooks defaults = engine__hooks();
  engine_hooks camera{};
  camera.project_point = project_nowhere;
  engine__set_hooks(&camera);
  engine_hooks textures{};
  textures.get_draw_size = hook_size;
  textures.get_draw_pixels = hook_pixels;
  engine__set_hooks(&textures);
  EXPECT_EQ(engine__hooks().project_point, &project_nowhere);
  EXPECT_EQ(engine__hooks().get_draw_size, &hook_size);
  EXPECT_EQ(engine__hooks().transform_coordinates, defaults.transform_coordinates);
  engine__reset_hooks();
  EXPECT_EQ(engine__hooks().project_point, defaults.project_point);
  EXPECT_EQ(engine__hooks().get_draw_size, defaults.get_draw_size);
  // A table of nulls resets as well.
  engine__set_hooks(&camera);
  const engine_hooks none{};
  engine__set_hooks(&none);
  EXPECT_EQ(engine__hooks().project_point, defaults.project_point);
}

// The four-point form of the projection comes with the one-point form: the
// default's gives its x bit for bit, and a table that sets project_point
// alone leaves no four-point form behind (the light rows then project one
// point at a time).
TEST(EngineHooks, TheFourPointProjectionGoesWithTheOnePointProjection) {
  engine__reset_hooks();
  const float perspective = engine.perspective;
  engine.perspective = 213.7f;
  ASSERT_NE(engine__hooks().project_x4, nullptr);
  const float xs[4] = {0.0f, 13.1f, -7.3f, 1.0e5f};
  const float zs[4] = {9.0f, 0.3f, -40.0f, 77.7f};
  float out[4];
  engine__hooks().project_x4(out, xs, zs);
  for (int i = 0; i < 4; ++i) {
    const float point[3] = {xs[i], 1.0f, zs[i]};
    float one[2];
    engine__hooks().project_point(one, point);
    EXPECT_EQ(std::memcmp(&out[i], &one[0], sizeof(float)), 0) << i;
  }
  engine_hooks camera{};
  camera.project_point = project_nowhere;
  engine__set_hooks(&camera);
  EXPECT_EQ(engine__hooks().project_x4, nullptr);
  engine__reset_hooks();
  engine.perspective = perspective;
}

}  // namespace
}  // namespace raster_test
