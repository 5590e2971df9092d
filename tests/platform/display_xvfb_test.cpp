// Runs under a virtual X server (CTest's display_under_xvfb_* entries): the
// frame that show_frame presents is what the X server shows in the window.
#include <SDL.h>
#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "display_fixture.h"
#include "platform/host/renderer.h"

// The X window of an SDL window (display_xvfb_window.cpp, apart from the X headers).
unsigned long x11_window_of(SDL_Window* window);

namespace {

TEST(DisplayXvfb, WindowShowsTheFrame) {
  const char* driver = std::getenv("SDL_VIDEODRIVER");
  if (driver == nullptr || std::strcmp(driver, "x11") != 0) GTEST_SKIP() << "needs the x11 video driver";
  // SDL's renderer, then the picture that X puts into the window (what an
  // 8-bit display gets), through the true-colour visual.
  for (int put_through_x = 0; put_through_x < 2; ++put_through_x) {
  SCOPED_TRACE(put_through_x ? "picture put through X" : "SDL's renderer");
  host_renderer_force_x_picture(put_through_x);
  SDL_Window* window = display_main_window();
  ASSERT_NE(window, nullptr);
  // A renderer for this pass.
  display_host__attach_window(nullptr);
  display_host__attach_window(window);
  engine__set_defaults();
  display_host__force_fixed_modes(1);
  screen.init();
  const std::int32_t desktop = screen.screen_mode_manager.desktop_bits_per_pixel;
  ASSERT_TRUE(desktop == 16 || desktop == 32) << desktop;
  ASSERT_EQ(screen.mode_set(640, 480, 16, 1), 1);
  engine_screen s{};
  engine__get_defined_screen(&s);
  ASSERT_EQ(s.bits_per_pixel, desktop);
  draw_test_picture(s);
  for (int i = 0; i < 6; ++i) {
    screen.show_frame();
    display_host__service();
    SDL_PumpEvents();
    SDL_Delay(100);
  }

  const unsigned long id = x11_window_of(window);
  ASSERT_NE(id, 0u);
  // xwd dumps the window's pixels as the X server holds them.
  const std::string folder = make_temp_folder();
  const std::string out = folder + "/window.xwd";
  const std::string command = "/usr/bin/xwd -silent -id " + std::to_string(id) + " > " + out;
  ASSERT_EQ(std::system(command.c_str()), 0) << command;
  std::ifstream in(out, std::ios::binary);
  const std::vector<unsigned char> dump{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
  ASSERT_GE(dump.size(), 100u);
  auto word = [&](std::size_t i) {
    const unsigned char* p = &dump[i * 4];
    return static_cast<std::uint32_t>(p[0]) << 24 | p[1] << 16 | p[2] << 8 | p[3];
  };
  const std::uint32_t header_size = word(0), width = word(4), height = word(5), byte_order = word(7),
                      bits_per_pixel = word(11), bytes_per_line = word(12), masks[3] = {word(14), word(15), word(16)},
                      colours = word(19);
  ASSERT_EQ(width, 640u);
  ASSERT_EQ(height, 480u);
  ASSERT_EQ(byte_order, 0u);  // least significant byte first
  ASSERT_TRUE(bits_per_pixel == 16 || bits_per_pixel == 32) << bits_per_pixel;
  const std::size_t pixels_at = header_size + colours * 12;
  ASSERT_GE(dump.size(), pixels_at + static_cast<std::size_t>(bytes_per_line) * height);
  // A channel of the X pixel as an 8-bit value (its bits at the top).
  auto channel = [](std::uint32_t value, std::uint32_t mask) {
    int shift = 0;
    while (((mask >> shift) & 1u) == 0) ++shift;
    int width = 0;
    while (((mask >> (shift + width)) & 1u) != 0) ++width;
    return ((value & mask) >> shift) << (8 - width);
  };
  std::int32_t mismatches = 0;
  for (std::uint32_t y = 0; y < 480; ++y) {
    for (std::uint32_t x = 0; x < 640; ++x) {
      const unsigned char* p = &dump[pixels_at + y * bytes_per_line + x * (bits_per_pixel / 8)];
      std::uint32_t v = p[0] | p[1] << 8;
      if (bits_per_pixel == 32) v |= static_cast<std::uint32_t>(p[2]) << 16 | static_cast<std::uint32_t>(p[3]) << 24;
      const std::uint32_t back = pack(s, channel(v, masks[0]), channel(v, masks[1]), channel(v, masks[2]));
      const std::uint32_t ours = pixel_at(s, static_cast<std::int32_t>(x), static_cast<std::int32_t>(y)) &
                                 (s.red_mask | s.green_mask | s.blue_mask);
      if (back != ours && mismatches++ < 5) {
        ADD_FAILURE() << x << "," << y << std::hex << ": " << back << " " << ours << " shown " << v;
      }
    }
  }
  EXPECT_EQ(mismatches, 0);
  screen.close();
  screen = screen_class{};
  }
  host_renderer_force_x_picture(0);
}

}  // namespace
