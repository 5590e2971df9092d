// A simple light lights room A of the two-room level in the software
// engine's frame: the frame with the light on is brighter where the light
// reaches, and warmer (the light is orange), than the frame with it off. Both
// frames are written as PNG into the build folder.
#include <cstdio>
#include <cstdlib>

#include "world_test_support.h"
#include "render/scene/test_engine_png.h"

using namespace world_test;

namespace {

using simple_light_render = world_fixture;

struct channel_sums {
  std::uint64_t r = 0, g = 0, b = 0;
};

channel_sums sums(const test_engine& eng, std::int32_t width, std::int32_t height) {
  channel_sums s;
  for (std::int32_t y = 0; y < height; ++y)
    for (std::int32_t x = 0; x < width; ++x) {
      const std::uint32_t p = eng.pixel(x, y);
      s.r += (p >> 16) & 0xFF;
      s.g += (p >> 8) & 0xFF;
      s.b += p & 0xFF;
    }
  return s;
}

TEST_F(simple_light_render, the_light_brightens_its_room_and_off_takes_it_away) {
  // The scene's own element on "lamp" would light the frame too: a level
  // without it.
  load_level(replaced(level_text(), "activenumber=1\r\nactivechunkidlist=29", "activenumber=0"));
  simple_light_element* self = loaded("copy");
  ASSERT_NE(self, nullptr);
  // A dim room, so that the light shows.
  const vector dim{0.25f, 0.25f, 0.25f};
  scene_record* s = scene_control.active_scene;
  for (std::uint32_t i = 0; i < s->piece_count; ++i) {
    s->pieces[i].set_ambient(&dim);
    s->pieces[i].set_brightness_resistance(1.0f);
  }
  tell(self, "off");
  draw();
  const channel_sums dark = sums(eng, width, height);
  write_png(eng, width, height, "simple_light_off");
  tell(self, "on");
  draw();
  EXPECT_TRUE(frame_lights_seen.count(self->light));
  const channel_sums lit = sums(eng, width, height);
  write_png(eng, width, height, "simple_light_on");
  EXPECT_GT(lit.r, dark.r + dark.r / 10) << "red rises by more than a tenth";
  EXPECT_GT(lit.r - dark.r, lit.b - dark.b) << "an orange light adds more red than blue";
  tell(self, "off");
  draw();
  const channel_sums again = sums(eng, width, height);
  EXPECT_EQ(again.r, dark.r);
  EXPECT_EQ(again.b, dark.b);
}

}  // namespace
