// The game's main loop as the programs run it, each run a process of its
// own on the start data of program/: start-up, frames until the quit flag,
// the shutdown and its memory report lines, and which present path a frame
// takes.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <unistd.h>

#include "core/chunk.h"
#include "core/messages.h"
#include "core/project_file.h"
#include "platform/system_environment.h"
#include "render/render_services.h"
#include "render/scene/load/scene_chunks.h"
#include "schedule/event_control.h"
#include "shell/game_system.h"
#include "shell/loop/game_main_loop.h"
#include "render/hardware/hardengine_control.h"
#include "shell/menu/option.h"
#include "shell/display/statistics.h"

namespace {

// The test's start chunk: a room that, once built, counts the frames' ticks
// and sets the quit flag in the step of frame `quit_frame`.
std::int32_t quit_frame = 5;
std::uint32_t switch_glide_on = 0;
std::int32_t ticks = 0;
connect_point counter;

// The engine chosen while the game runs (the shutdown sets it back).
std::uint32_t engine_in_play = 99;

std::int32_t count_ticks(connect_point*, command* cmd) {
  engine_in_play = hardengine_control.engine;
  if (command_int(cmd, 0) == msg_tick && ++ticks == quit_frame) game_system.set_quit();
  return 0;
}

std::int32_t start_room(connect_point* point, command* cmd) {
  chunk* record = chunk::of_loader_point(point);
  const bool start = std::strcmp(record->name, "start") == 0;
  const std::int32_t code = command_int(cmd, 0);
  if (start && code == msg_chunk_teardown) unlink_all(&counter);
  const std::int32_t result = room_chunk::control(point, cmd);
  if (start && code == msg_chunk_build) {
    counter.init(&count_ticks);
    event_control.add_loop_user(&counter);
    hardengine_control.glide.on = switch_glide_on;
  }
  return result;
}

struct counts {
  int glide_begin, glide_end, opengl_begin, opengl_end, shown;
} seen;
void count_glide_begin() { ++seen.glide_begin; }
void count_glide_end() { ++seen.glide_end; }
void count_opengl_begin() { ++seen.opengl_begin; }
void count_opengl_end() { ++seen.opengl_end; }
void (*real_show_frame)();
void count_show_frame() {
  ++seen.shown;
  real_show_frame();
}

// The programs' registrations, the test's start chunk and the counting
// fakes; stdout (the console) goes to stderr, where the death test reads.
[[noreturn]] void run_program() {
  dup2(2, 1);
  if (chdir("program") != 0) _exit(3);
  render_register_services();
  render_register_hardware_engines();
  shell_register_services();
  chunk_type_set_loader(chunk_type::room, start_room);
  real_show_frame = game_frame.show_frame;
  game_frame = game_frame_calls{count_glide_begin, count_glide_end, count_opengl_begin, count_opengl_end,
                                count_show_frame};
  const int code = vesk_main();
  std::fflush(stdout);
  std::fprintf(stderr, "\nticks %d shown %d glide %d %d opengl %d %d begun %d closed %d engine %u\nexit %d\n", ticks,
               seen.shown, seen.glide_begin, seen.glide_end, seen.opengl_begin, seen.opengl_end, statistics.frames,
               statistics.rate_frames, engine_in_play, code);
  std::fflush(nullptr);
  _exit(code);
}

TEST(GameMainLoop, TheFrameThatSetsTheQuitFlagIsNeitherPresentedNorClosedAndTheRunEndsWithZero) {
  EXPECT_EXIT(run_program(), ::testing::ExitedWithCode(0),
              "\nallocated memory size: [1-9][0-9]{0,2}(,[0-9]{3})+\r?\n"
              "(.|\n)*system removed, still allocated memory size: 0\r?\n"
              "(.|\n)*ticks 5 shown 4 glide 0 0 opengl 0 0 begun 5 closed 4 engine 1\nexit 0");
}

TEST(GameMainLoop, WithGlideOnFramesEndThroughGlideAndTheSoftwareScreenIsNotShown) {
  EXPECT_EXIT(
      {
        switch_glide_on = 1;
        quit_frame = 3;
        run_program();
      },
      ::testing::ExitedWithCode(0), "ticks 3 shown 0 glide 3 2 opengl 0 0 begun 3 closed 2 engine 1\nexit 0");
}

}  // namespace
