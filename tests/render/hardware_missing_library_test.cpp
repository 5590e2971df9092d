// The whole program where neither the OpenGL nor the Glide library can be
// found (their names are not on the library path): every way of switching
// a hardware engine on leaves the software display, whose frames go on
// being drawn and shown, and the program ends normally; Glide's entries do
// nothing, and an OpenGL entry called anyway ends the program with its
// stub's own report. Each program
// runs in a child process of its own, without a display.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>

#include "hardware_scene_support.h"
#include "platform/glide_link.h"
#include "platform/opengl_link.h"

namespace {

using namespace hardware_scene;

// The start-up's linking, with names that no library has.
void link_missing_libraries() {
  glide.load_from("libvesk_missing_glide2x.so");
  opengl.load_from("libvesk_missing_GL.so.1");
}

void report_display(const char* after) {
  engine_screen s{};
  engine__get_defined_screen(&s);
  std::fprintf(stderr, "%s: on %d, engine %u, screen %d x %d\n", after, hardengine_control.is_on() ? 1 : 0,
               hardengine_control.engine, s.width, s.height);
}

std::uint32_t switching_game_thread(void*) {
  game_world world;
  world.start();
  std::fprintf(stderr, "linked: glide %d, opengl %d\n", glide.module != nullptr ? 1 : 0,
               opengl.module != nullptr ? 1 : 0);
  // Glide's entries stay on the one stub that does nothing: each returns,
  // and those with an answer give 0.
  GrHwConfiguration hardware{};
  FxU16 pixel = 0;
  const std::int64_t answers[] = {
      gr.grSstQueryHardware(&hardware),
      gr.grSstWinOpen(0, GR_RESOLUTION_640x480, GR_REFRESH_60Hz, GR_COLORFORMAT_ABGR, GR_ORIGIN_UPPER_LEFT, 2, 1),
      std::int64_t(gr.grTexMaxAddress(GR_TMU0)),
      std::int64_t(gr.grTexTextureMemRequired(GR_MIPMAPLEVELMASK_BOTH, nullptr)),
      gr.grLfbReadRegion(GR_BUFFER_FRONTBUFFER, 0, 0, 1, 1, 2, &pixel),
  };
  gr.grBufferSwap(1);
  gr.grGlideShutdown();
  int nonzero = 0;
  for (std::int64_t a : answers) nonzero += a != 0 ? 1 : 0;
  std::fprintf(stderr, "glide entries returned, %d answers not 0\n", nonzero);
  draw_frame(&world.cam);
  hardengine_control.player_choose(2);
  report_display("OpenGL chosen");
  draw_frame(&world.cam);
  hardengine_control.player_choose(1);
  report_display("Glide chosen");
  draw_frame(&world.cam);
  // The graphics options: another resolution and light map with each engine.
  hardengine_control.options_apply(2, 4, 1);
  report_display("options for OpenGL");
  hardengine_control.options_apply(1, 3, 2);
  report_display("options for Glide");
  const std::uint32_t was_on = hardengine_control.dialog_begin();
  hardengine_control.dialog_end(was_on);
  report_display("mode dialog");
  // The frame goes on with the software engine.
  const rgb_image frame = draw_frame(&world.cam);
  std::fprintf(stderr, "software frame %d x %d\n", frame.width, frame.height);
  world.stop();
  main_window.send_breakmainloop();
  return 0;
}

TEST(HardwareMissingLibrary, SwitchingOnLeavesTheSoftwareDisplayAndTheProgramGoesOn) {
  const std::string style = GTEST_FLAG_GET(death_test_style);
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  EXPECT_EXIT(run_program(switching_game_thread, link_missing_libraries), ::testing::ExitedWithCode(0),
              "linked: glide 0, opengl 0\n"
              "glide entries returned, 0 answers not 0\n"
              "OpenGL chosen: on 0, engine 2, screen 640 x 480\n"
              "Glide chosen: on 0, engine 1, screen 640 x 480\n"
              "options for OpenGL: on 0, engine 2, screen 640 x 480\n"
              "options for Glide: on 0, engine 1, screen 640 x 480\n"
              "mode dialog: on 0, engine 1, screen 640 x 480\n"
              "software frame 640 x 480\n(.|\n)*ended");
  GTEST_FLAG_SET(death_test_style, style);
}

// The entry that the game thread calls after the failed start-up.
void (*entry_called)() = nullptr;

std::uint32_t calling_game_thread(void*) {
  game_world world;
  world.start();
  draw_frame(&world.cam);
  entry_called();
  std::fprintf(stderr, "the stub returned\n");
  world.stop();
  main_window.send_breakmainloop();
  return 0;
}

TEST(HardwareMissingLibrary, AnOpenGlEntryCalledAnywayEndsTheProgramWithItsName) {
  struct row {
    const char* message;
    void (*call)();
  };
  const row rows[] = {
      {"OpenGL function called without dynamic linking: _wglCreateContext", [] { gl.wglCreateContext(nullptr); }},
      {"OpenGL function called without dynamic linking: _wglGetCurrentDC", [] { gl.wglGetCurrentDC(); }},
      {"OpenGL function called without dynamic linking: glGenTextures",
       [] {
         GLuint name = 0;
         gl.glGenTextures(1, &name);
       }},
      {"OpenGL function called without dynamic linking: glFinish", [] { gl.glFinish(); }},
  };
  const std::string style = GTEST_FLAG_GET(death_test_style);
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  for (const row& r : rows) {
    SCOPED_TRACE(r.message);
    entry_called = r.call;
    // The report box of the fatal clean-up, and no return to the caller.
    EXPECT_EXIT(run_program(calling_game_thread, link_missing_libraries), ::testing::ExitedWithCode(1),
                std::string("fatalerror\n") + r.message + "\n");
  }
  GTEST_FLAG_SET(death_test_style, style);
}

}  // namespace
