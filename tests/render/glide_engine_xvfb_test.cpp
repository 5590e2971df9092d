// The Glide engine on our Glide library under an X server: switched on by
// the player's choice through the window thread's start request, the frame
// cleared, the light map (320 x 240, two tiles a row) laid over it, read
// back and saved as a screenshot. Skipped without a display, and when the
// library is not on the library path unless VESK_EXPECT_GLIDE is set.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "core/memory_test_support.h"
#include "platform/glide_link.h"
#include "platform/hardware_link.h"
#include "platform/host/window.h"
#include "platform/main_window.h"
#include "render/engine.h"
#include "render/hardware/hardengine_control.h"
#include "render/render_services.h"
#include "tests/render/test_main_window.h"

namespace {

class GlideEngineXvfb : public memory_system_test {};

TEST_F(GlideEngineXvfb, TheLightMapMultipliesTheFrameTileByTile) {
  if (!host_display_present()) GTEST_SKIP() << "no display";
  if (glide.load() != 1) {
    if (std::getenv("VESK_EXPECT_GLIDE") != nullptr) FAIL() << "libglide2x.so is not on the library path";
    GTEST_SKIP() << "libglide2x.so is not on the library path";
  }
  render_register_services();
  std::vector<std::uint8_t> work(engine_work_memory_size);
  engine__set_defaults();
  engine__set_error_handler(fatalerror);
  engine__set_work_memory(work.data(), work.data() + work.size());
  test_main_window();
  const hardware_engine_services saved = hardware_engines;
  hardware_engines = hardware_link_services;

  hardengine_control.start_up();
  glide.set_light_map_index(3);  // 320 wide: 320 x 240 on 640 x 480
  hardengine_control.player_choose(1);
  ASSERT_TRUE(hardengine_control.is_on());
  EXPECT_EQ(hardengine_control.glide.light_map_width, 320);
  EXPECT_EQ(hardengine_control.glide.light_map_height, 240);

  // White in the first and last 64 light map columns of each tile's start:
  // columns 0..127 white, 128..255 black, 256..319 (the second tile) white.
  engine_screen light_map{};
  engine__get_defined_screen(&light_map);
  ASSERT_NE(light_map.pixels, nullptr);
  ASSERT_EQ(light_map.width, 320);
  for (int y = 0; y < light_map.height; ++y) {
    auto* row = reinterpret_cast<std::uint16_t*>(light_map.pixels + y * light_map.bytes_per_row);
    for (int x = 0; x < light_map.width; ++x) row[x] = (x < 128 || x >= 256) ? 0xFFFF : 0x0000;
  }
  hardengine_control.glide.frame_begin();
  hardengine_control.glide.draw_light_map();
  std::vector<FxU16> frame(640 * 480);
  ASSERT_EQ(gr.grLfbReadRegion(GR_BUFFER_BACKBUFFER, 0, 0, 640, 480, 640 * 2, frame.data()), 1);
  struct probe {
    int x, y;
    FxU16 pixel;
  };
  // The clear colour (0x11, 0x11, 0) times twice white, and times black.
  const probe probes[] = {{100, 240, 0x2100}, {380, 100, 0x0000}, {600, 400, 0x2100}, {2, 2, 0x2100}, {637, 477, 0x2100}};
  for (const probe& p : probes) {
    SCOPED_TRACE(std::to_string(p.x) + ", " + std::to_string(p.y));
    EXPECT_EQ(frame[p.y * 640 + p.x], p.pixel);
  }
  hardengine_control.glide.frame_end();

  char folder[] = "/tmp/vesk_glide_shot_XXXXXX";
  ASSERT_NE(mkdtemp(folder), nullptr);
  const std::string name = std::string(folder) + "/shot";
  hardengine_control.glide.save_raw(name.c_str());
  struct stat raw {};
  ASSERT_EQ(stat((name + ".raw").c_str(), &raw), 0);
  EXPECT_EQ(raw.st_size, 640 * 480 * 3);
  struct stat bif {};
  EXPECT_EQ(stat((name + ".bif").c_str(), &bif), 0);
  if (const char* images = std::getenv("VESK_IMAGE_DIR")) {
    const std::string command = "/usr/bin/convert -size 640x480 -depth 8 rgb:" + name + ".raw " + images +
                                "/glide_light_map.png";
    EXPECT_EQ(std::system(command.c_str()), 0);
  }
  std::remove((name + ".raw").c_str());
  std::remove((name + ".bif").c_str());
  rmdir(folder);

  hardengine_control.shutdown();
  EXPECT_FALSE(hardengine_control.is_on());
  hardware_engines = saved;
  glide.unload();
}

}  // namespace
