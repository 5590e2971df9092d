// The two-room fixture drawn by the whole program under an X server: the
// game thread draws it with the software engine, then with OpenGL on Mesa
// and with Glide on our library, each switched on by the player's choice;
// the three frames are saved as PNG and compared with the software one.
// And one run that switches software, OpenGL, software, Glide, software
// with a frame after each switch and finds nothing left behind. Each
// program runs in a child process of its own. Skipped without a display.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <set>
#include <string>

#include "hardware_scene_support.h"
#include "platform/host/window.h"
#include "render/hardware/glide_texture_memory.h"
#include "render/hardware/hardware_textures.h"

namespace {

using namespace hardware_scene;

constexpr std::int32_t width = frame_width, height = frame_height;

// Where the PNGs go: the build folder when the test command names it,
// else this run's temporary root (the same in the child process).
std::string image_folder() {
  const char* folder = std::getenv("VESK_IMAGE_DIR");
  return folder != nullptr ? std::string(folder) : vesk_test::temp_root();
}
std::string image_path(const char* name) { return image_folder() + "/" + name + ".png"; }

std::uint32_t images_game_thread(void*) {
  game_world world;
  world.start();
  // The first frame sets the active camera that the hardware frames read.
  const rgb_image software = draw_frame(&world.cam);
  std::fprintf(stderr, "software saved %d\n", save_png(software, image_path("hardware_software")));
  const struct {
    std::uint32_t engine;
    const char* name;
  } engines[] = {{2, "hardware_opengl"}, {1, "hardware_glide"}};
  for (const auto& e : engines) {
    hardengine_control.player_choose(e.engine);
    std::fprintf(stderr, "%s on %d\n", e.name, hardengine_control.is_on() ? 1 : 0);
    if (!hardengine_control.is_on()) continue;
    // The first frame after the switch: OpenGL's frustum then comes from the
    // camera as the software frame left it.
    std::fprintf(stderr, "%s saved %d\n", e.name, save_png(draw_frame(&world.cam), image_path(e.name)));
    hardengine_control.player_choose(e.engine);
  }
  world.stop();
  main_window.send_breakmainloop();
  return 0;
}

TEST(HardwareImagesXvfb, TheEnginesDrawTheTwoRoomsAsTheSoftwareEngineDoes) {
  if (!host_display_present()) GTEST_SKIP() << "no display";
  if (std::getenv("VESK_EXPECT_GLIDE") == nullptr) GTEST_SKIP() << "run by glide_engine_under_xvfb";
  const std::string style = GTEST_FLAG_GET(death_test_style);
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  EXPECT_EXIT(run_program(images_game_thread), ::testing::ExitedWithCode(0),
              "software saved 1\nhardware_opengl on 1\nhardware_opengl saved 1\nhardware_glide on 1\n"
              "hardware_glide saved 1\n(.|\n)*ended");
  GTEST_FLAG_SET(death_test_style, style);

  const rgb_image software = read_png(image_path("hardware_software"));
  ASSERT_EQ(software.width, width);
  ASSERT_EQ(software.rgb.size(), std::size_t(width * height * 3));
  // How the engines differ by design. The fixture's textures are checkers
  // of 2 x 2 texels; the software engine rounds its texel coordinates to the
  // nearest texel (texel i covers i - 0.5 .. i + 0.5), while OpenGL and
  // Glide filter linearly between texel centres at i + 0.5. Across each
  // colour change the hardware colour thus moves from one texel's colour to
  // the other's over one texel while the software colour has already
  // jumped: in a band of half a texel the two differ by between half and all
  // of the two colours' difference. The largest difference of neighbouring
  // texels is 80 (stone_b's green, 0x3C beside 0x8C); the light map (the
  // software screen's grey texel of 16/31 in 5:6:5, times two) and the
  // 5-bit channels add up to 8. Pixels on the edges between faces, where
  // the two fill rules put a pixel on different sides, may differ by a whole
  // colour: they are among the 1 % allowed beyond the tolerance.
  constexpr int tolerance = 88;
  // The mean: over a checker of 2-texel squares the difference lies in a
  // band of one texel of every two, along both axes (3/8 of the area on
  // average), at half the colours' difference on average. With stone_a
  // (most of the frame; red 40, green 60, blue 20 apart) that is 15, 22.5
  // and 7.5, and 2 more for the rounding of the light map and channels.
  // The hardware frame is the light map's picture scaled up: its pixels
  // cover x - 0.5 .. x + 0.5 of the light map's grid (160 wide, 4 display
  // pixels a pixel), which puts everything 1.5 display pixels right of and
  // below the 640-pixel software frame (whose pixels lie half a display
  // pixel off the same grid). That widens the bands: up to 3, 5 and 3 more.
  const double mean_limit[3] = {20.0, 30.0, 13.0};
  // The last columns and rows too: in a strip of 4 pixels along each edge
  // as many pixels lie within the tolerance as in the whole frame (the
  // frame's clear colour beside the picture would be far off).
  struct strip {
    const char* name;
    std::int32_t x, y, w, h;
  };
  const strip strips[] = {{"left", 0, 0, 4, height},
                          {"right", width - 4, 0, 4, height},
                          {"top", 0, 0, width, 4},
                          {"bottom", 0, height - 4, width, 4}};
  const char* engines[] = {"hardware_opengl", "hardware_glide"};
  rgb_image drawn[2];
  for (int e = 0; e < 2; ++e) {
    SCOPED_TRACE(engines[e]);
    drawn[e] = read_png(image_path(engines[e]));
    ASSERT_EQ(drawn[e].rgb.size(), software.rgb.size());
    const difference d = compare(drawn[e], software, tolerance);
    std::printf("%s against software: mean %.2f %.2f %.2f, %.2f %% within %d\n", engines[e], d.mean[0], d.mean[1],
                d.mean[2], d.within * 100.0, tolerance);
    for (int c = 0; c < 3; ++c) EXPECT_LT(d.mean[c], mean_limit[c]) << "channel " << c;
    EXPECT_GE(d.within, 0.99);
    for (const strip& r : strips) {
      const difference edge = compare(crop(drawn[e], r.x, r.y, r.w, r.h), crop(software, r.x, r.y, r.w, r.h), tolerance);
      EXPECT_GE(edge.within, 0.99) << r.name << " edge";
    }
  }
  // The two hardware engines filter alike: they differ by Glide's 5:6:5
  // frame (up to 8 in red and blue) and by their fill rules.
  const difference between = compare(drawn[0], drawn[1], 16);
  std::printf("OpenGL against Glide: mean %.2f %.2f %.2f, %.2f %% within 16\n", between.mean[0], between.mean[1],
              between.mean[2], between.within * 100.0);
  for (int c = 0; c < 3; ++c) EXPECT_LT(between.mean[c], 6.0) << "channel " << c;
  EXPECT_GE(between.within, 0.98);
}

// ---- Switching back and forth ---------------------------------------------

// The OpenGL texture names alive: the table's two entries are wrapped.
std::set<GLuint> live_names;
decltype(gl.glGenTextures) real_gen = nullptr;
decltype(gl.glDeleteTextures) real_delete = nullptr;
void counting_gen(GLsizei n, GLuint* names) {
  real_gen(n, names);
  for (GLsizei i = 0; i < n; ++i) live_names.insert(names[i]);
}
void counting_delete(GLsizei n, const GLuint* names) {
  for (GLsizei i = 0; i < n; ++i) live_names.erase(names[i]);
  real_delete(n, names);
}

// Free bytes of both texture units (the statistics' figures).
std::int64_t card_free_bytes() {
  std::int32_t s[8] = {};
  glide_texture_memory_statistics(&s[0], &s[1], &s[2], &s[3], &s[4], &s[5], &s[6], &s[7]);
  return std::int64_t(s[2]) + std::int64_t(s[5]);
}
std::int64_t card_bytes() {
  std::int64_t total = 0;
  for (glide_texture_block* b = glide_texture_memory.list; b != nullptr; b = b->next) total += b->size;
  return total;
}

std::uint32_t switching_game_thread(void*) {
  real_gen = gl.glGenTextures;
  real_delete = gl.glDeleteTextures;
  gl.glGenTextures = counting_gen;
  gl.glDeleteTextures = counting_delete;
  game_world world;
  world.start();
  texture* textures[2] = {world.scene.texture_of(0), world.scene.texture_of(1)};
  const hardware_texture_hooks& fields = hardware__texture_hooks();
  // Every texture's hardware copies: OpenGL objects and card blocks.
  auto copies = [&] {
    int n = 0;
    for (texture* t : textures) n += int(fields.opengl_fields(t)->has_object) + (fields.glide_fields(t)->card_block ? 1 : 0);
    return n;
  };
  draw_frame(&world.cam);
  const std::int64_t software_memory = global_memory.get_allocated();
  std::fprintf(stderr, "software frame\n");

  hardengine_control.player_choose(2);
  draw_frame(&world.cam);
  std::fprintf(stderr, "opengl on %d copies %d names %d\n", hardengine_control.is_on() ? 1 : 0, copies(),
               int(live_names.size()));
  hardengine_control.player_choose(2);
  draw_frame(&world.cam);
  std::fprintf(stderr, "software again: copies %d names %d context %d memory back %d\n", copies(),
               int(live_names.size()), gl.wglGetCurrentContext() != nullptr ? 1 : 0,
               global_memory.get_allocated() == software_memory ? 1 : 0);

  hardengine_control.player_choose(1);
  draw_frame(&world.cam);
  const std::int64_t card = card_bytes();
  std::fprintf(stderr, "glide on %d copies %d card used %d\n", hardengine_control.is_on() ? 1 : 0, copies(),
               card_free_bytes() < card ? 1 : 0);
  hardengine_control.player_choose(1);
  draw_frame(&world.cam);
  // The engine keeps its staging buffer (256 x 256 x 2, one piece of the
  // global memory) until its shutdown; its block pool was made at start-up.
  const std::int64_t beyond = global_memory.get_allocated() - software_memory -
                              (256 * 256 * 2 + std::int64_t(global_piece_overhead));
  std::fprintf(stderr, "software at last: copies %d card free %d kept beyond the staging buffer %lld\n", copies(),
               card_free_bytes() == card ? 1 : 0, static_cast<long long>(beyond));
  hardengine_control.shutdown();
  std::fprintf(stderr, "shut down: memory back %d\n", global_memory.get_allocated() == software_memory ? 1 : 0);
  world.stop();  // its shutdown again does nothing more
  gl.glGenTextures = real_gen;
  gl.glDeleteTextures = real_delete;
  main_window.send_breakmainloop();
  return 0;
}

TEST(HardwareImagesXvfb, SwitchingBackAndForthLeavesNothingBehind) {
  if (!host_display_present()) GTEST_SKIP() << "no display";
  if (std::getenv("VESK_EXPECT_GLIDE") == nullptr) GTEST_SKIP() << "run by glide_engine_under_xvfb";
  const std::string style = GTEST_FLAG_GET(death_test_style);
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  // With OpenGL on: both textures and the light map have names; off again:
  // none, no context, the memory as before. Glide on: both textures on the
  // card; off: the card free again.
  EXPECT_EXIT(run_program(switching_game_thread), ::testing::ExitedWithCode(0),
              "software frame\n"
              "opengl on 1 copies 2 names 3\n"
              "software again: copies 0 names 0 context 0 memory back 1\n"
              "glide on 1 copies 2 card used 1\n"
              "software at last: copies 0 card free 1 kept beyond the staging buffer 0\n"
              "shut down: memory back 1\n(.|\n)*ended");
  GTEST_FLAG_SET(death_test_style, style);
}

}  // namespace
