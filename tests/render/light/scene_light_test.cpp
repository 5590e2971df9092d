// The scene light record's small operations, the global ambient light and a
// face's base light.
#include <gtest/gtest.h>

#include <cmath>

#include "../scene/scene_support.h"
#include "render/light/ambient_light.h"
#include "render/scene/packed_color.h"
#include "render/scene/scene_light.h"

namespace {

// The intensity is the largest component where that exceeds 1, otherwise 1, and rgb is the colour
// divided by it. Colours that are dim, black or negative therefore pass through undivided.
TEST(SceneLight, ColourSplitsIntoIntensityAndRgb) {
  struct row {
    vector colour;
    vector rgb;
    float intensity;
  };
  // For {2, 1, 0} the largest component is 2, so rgb is {1, 0.5, 0}, and multiplying by 2 gives
  // the colour back. The divisors are powers of two, so exact comparison holds.
  const row rows[] = {
      {{0.0f, 0.0f, 0.0f}, {0.0f, 0.0f, 0.0f}, 1.0f},
      {{0.5f, 1.0f, 0.25f}, {0.5f, 1.0f, 0.25f}, 1.0f},
      {{2.0f, 1.0f, 0.0f}, {1.0f, 0.5f, 0.0f}, 2.0f},
      {{-1.0f, -2.0f, 0.0f}, {-1.0f, -2.0f, 0.0f}, 1.0f},
      {{0.0f, 0.0f, 4.0f}, {0.0f, 0.0f, 1.0f}, 4.0f},
  };
  for (const row& r : rows) {
    scene_light l{};
    l.color = r.colour;
    vector rgb;
    float intensity;
    l.get_color(&rgb, &intensity);
    EXPECT_EQ(intensity, r.intensity);
    EXPECT_EQ(rgb.x, r.rgb.x);
    EXPECT_EQ(rgb.y, r.rgb.y);
    EXPECT_EQ(rgb.z, r.rgb.z);
    // set_color of what get_color gave restores the colour.
    scene_light back{};
    back.set_color(&rgb, intensity);
    EXPECT_EQ(back.color.x, r.colour.x);
    EXPECT_EQ(back.color.y, r.colour.y);
    EXPECT_EQ(back.color.z, r.colour.z);
  }
}

// end_frame keeps bits 1 to 4 and clears the rest: 0x3F and 0xFFFFFFFF both end as 0x1E. init
// clears all flags, the radius and static_effect, so these have to be set after it.
TEST(SceneLight, InitAndEndFrameKeepTheLoadedBits) {
  scene_light l{};
  l.flags = 0x3F;
  l.radius = 5.0f;
  l.static_effect = &l;
  l.position = vector{1.0f, 2.0f, 3.0f};
  l.end_frame();
  EXPECT_EQ(l.flags, 0x1Eu);
  l.flags = 0xFFFFFFFFu;
  l.end_frame();
  EXPECT_EQ(l.flags, 0x1Eu);
  l.init();
  EXPECT_EQ(l.flags, 0u);
  EXPECT_EQ(l.radius, 0.0f);
  EXPECT_EQ(l.static_effect, nullptr);
  EXPECT_EQ(l.position.y, 2.0f) << "init leaves the loader's fields";
}

class AmbientTest : public ::testing::Test {
 protected:
  // The ambient light is global, so without this reset it would carry over into later tests.
  void TearDown() override {
    const vector none{0.0f, 0.0f, 0.0f};
    set_ambient_light(&none);
  }
};

TEST_F(AmbientTest, OffsetClampsTransparencyAndKeepsNan) {
  struct row {
    vector ambient;
    float in, out;
  };
  // The offset is -0.2 times the sum of the components, added to the input and clamped to 0..1.
  // Ambient {1, 1, 1} gives -0.6, so 0.5 falls to -0.1 and ends as 0, while 2.0 becomes 1.4 and
  // ends as 1. A negative ambient raises the value: 0.5 + 0.2 = 0.7.
  const row rows[] = {
      {{1.0f, 1.0f, 1.0f}, 0.5f, 0.0f},  {{1.0f, 1.0f, 1.0f}, 2.0f, 1.0f}, {{0.0f, 0.0f, 0.0f}, 0.25f, 0.25f},
      {{0.0f, 0.0f, 0.0f}, -0.5f, 0.0f}, {{0.5f, 0.0f, 0.0f}, 0.5f, 0.4f}, {{-1.0f, 0.0f, 0.0f}, 0.5f, 0.7f},
  };
  for (const row& r : rows) {
    set_ambient_light(&r.ambient);
    EXPECT_EQ(get_ambient_offset(), (r.ambient.x + r.ambient.y + r.ambient.z) * -0.2f);
    // Starts outside 0..1, so a call that writes nothing fails the check.
    float out = -9.0f;
    apply_ambient_offset(&out, r.in);
    EXPECT_FLOAT_EQ(out, r.out) << r.in;
  }
  float out = 0.0f;
  apply_ambient_offset(&out, std::nanf(""));
  EXPECT_TRUE(std::isnan(out));
}

TEST_F(AmbientTest, FaceBaseLightIsPackedColourPlusAmbientInOneSharedVector) {
  const vector ambient{0.25f, -0.5f, 1.0f};
  set_ambient_light(&ambient);
  const vector face_colour{1.0f, -1.0f, 0.5f};
  // The sums are not clamped: 1 + 0.25 = 1.25 and -1 - 0.5 = -1.5. Read the result before the next
  // call.
  const vector* a = get_face_base_light(encode_packed_color(&face_colour));
  EXPECT_EQ(a->x, 1.25f);
  EXPECT_EQ(a->y, -1.5f);
  EXPECT_EQ(a->z, 1.5f);
  const vector* b = get_face_base_light(0);
  EXPECT_EQ(a, b) << "one shared vector, overwritten by the next call";
  EXPECT_EQ(b->x, 0.25f);
  EXPECT_EQ(get_ambient_light().z, 1.0f);
}

class SceneLightPool : public scene_test {};

TEST_F(SceneLightPool, CreateCopiesTheTemplateAndDestroyGivesItBack) {
  scene_light templ{};
  templ.flags = scene_light::no_shadows | scene_light::two_sided;
  templ.position = vector{1.0f, 2.0f, 3.0f};
  templ.radius = 7.5f;
  templ.color = vector{0.5f, 0.25f, 2.0f};
  scene_light* copies[3];
  for (scene_light*& c : copies) c = scene_light::create(&templ);
  EXPECT_NE(copies[0], copies[1]);
  for (scene_light* c : copies) {
    EXPECT_EQ(c->flags, templ.flags);
    EXPECT_EQ(scene_light::get_radius(c), 7.5f);
    vector colour;
    scene_light::get_raw_color(&colour, c);
    EXPECT_EQ(colour.z, 2.0f);
    EXPECT_EQ(c->position.y, 2.0f);
  }
  // Shows only that the copies take pool memory; the check after destroy requires every byte back.
  EXPECT_LT(pool.get_free_size(), pool_free_at_start);
  for (scene_light* c : copies) scene_light::destroy(c);
  EXPECT_EQ(pool.get_free_size(), pool_free_at_start);
}

}  // namespace
