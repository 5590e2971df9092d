// The hardware engines in the running platform under an X server: OpenGL
// on Mesa and Glide on our library. OpenGL:
// the game thread switches it on (the main window made again at the
// resolution, the context made on the window thread and current on the game
// thread), clears and swaps a frame, reads it back, and switches it off
// again; the program then ends normally. Skipped without a display.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <string>

#include "core/configuration.h"
#include "core/memory.h"
#include "platform/glide_link.h"
#include "platform/host/window.h"
#include "platform/main_window.h"
#include "platform/mainthread.h"
#include "platform/system_environment.h"
#include "render/hardware/hardengine_control.h"
#include "render/render_services.h"
#include "tests/render/hardware_scene_support.h"

namespace {

std::uint32_t game_thread(void*) {
  hardengine_control.start_up();
  hardengine_control.player_choose(2);
  std::fprintf(stderr, "on %d\n", hardengine_control.is_on() ? 1 : 0);
  if (hardengine_control.is_on()) {
    hardengine_control.opengl.frame_begin();
    GLubyte pixel[4] = {};
    gl.glPixelStorei(GL_PACK_ALIGNMENT, 1);
    gl.glReadPixels(320, 240, 1, 1, GL_RGBA, GL_UNSIGNED_BYTE, pixel);
    std::fprintf(stderr, "pixel %d %d %d current %d\n", pixel[0], pixel[1], pixel[2],
                 gl.wglGetCurrentContext() != nullptr ? 1 : 0);
    hardengine_control.opengl.frame_end();
    hardengine_control.player_choose(2);  // a second press: software again
    std::fprintf(stderr, "off %d current %d\n", hardengine_control.is_on() ? 0 : 1,
                 gl.wglGetCurrentContext() != nullptr ? 1 : 0);
  }
  hardengine_control.shutdown();
  main_window.send_breakmainloop();
  return 0;
}

TEST(HardwareProgramXvfb, TheGameThreadSwitchesOpenGlOnAndOff) {
  if (!host_display_present()) GTEST_SKIP() << "no display";
  // The child runs this test alone (the earlier tests leave GL threads).
  const std::string style = GTEST_FLAG_GET(death_test_style);
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  EXPECT_EXIT(
      hardware_scene::run_program(&game_thread),
      ::testing::ExitedWithCode(0), "on 1\npixel 2[56] 102 102 current 1\noff 1 current 0\n(.|\n)*ended");
  GTEST_FLAG_SET(death_test_style, style);
}

// Glide on our library: opened and closed on the window thread, drawn on the
// game thread, twice (the second opening finds the first context still
// current on the game thread).
std::uint32_t glide_game_thread(void*) {
  hardengine_control.start_up();
  for (int round = 0; round < 2; ++round) {
    hardengine_control.player_choose(1);
    std::fprintf(stderr, "glide on %d\n", hardengine_control.is_on() ? 1 : 0);
    if (!hardengine_control.is_on()) break;
    hardengine_control.glide.frame_begin();
    FxU16 pixel = 0;
    gr.grLfbReadRegion(GR_BUFFER_BACKBUFFER, 320, 240, 1, 1, 2, &pixel);
    std::fprintf(stderr, "glide pixel %04x\n", pixel);
    hardengine_control.glide.frame_end();
    hardengine_control.player_choose(1);
    std::fprintf(stderr, "glide off %d\n", hardengine_control.is_on() ? 0 : 1);
  }
  hardengine_control.shutdown();
  main_window.send_breakmainloop();
  return 0;
}

TEST(HardwareProgramXvfb, TheGameThreadSwitchesGlideOnAndOffTwice) {
  if (!host_display_present()) GTEST_SKIP() << "no display";
  if (std::getenv("VESK_EXPECT_GLIDE") == nullptr) GTEST_SKIP() << "run by glide_engine_under_xvfb";
  const std::string style = GTEST_FLAG_GET(death_test_style);
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  EXPECT_EXIT(
      hardware_scene::run_program(&glide_game_thread),
      ::testing::ExitedWithCode(0),
      "glide on 1\nglide pixel 1080\nglide off 1\nglide on 1\nglide pixel 1080\nglide off 1\n(.|\n)*ended");
  GTEST_FLAG_SET(death_test_style, style);
}

}  // namespace
