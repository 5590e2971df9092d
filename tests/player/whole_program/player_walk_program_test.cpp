// The player in the whole program on a copy of the demo game: from the title
// through "select level" into the first level, where keys go in as SDL
// events from the game thread. Held "forward" walks at the profile's step
// speed (300 per second), over the annex's bench, and ends at the annex's far
// wall instead of passing it; the camera's room follows the body from the hall into the
// annex; held "left" turns the view at the profile's look speed (120 degrees
// a second) and the mouse turns it too; the screenshot key writes a shot that
// ImageMagick turns into a PNG. Every frame of the walk is drawn
// from the player's camera, and the pictures before and after are written
// as PNG into the build folder. The level's creatures are taken out of the
// copy: one that charges the player shoves it, and when it comes depends on
// how much game time the slow frames of a sanitizer build let pass.
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "platform/screen.h"
#include "platform/screen_records.h"
#include "platform/system_environment.h"
#include "player/player.h"
#include "release/program_services.h"
#include "render/engine.h"
#include "schedule/event_control.h"
#include "shell/game_system.h"
#include "tests/platform/platform_test_support.h"
#include "tests/player/whole_program/demo_copy.h"
#include "tests/player/whole_program/frame_clock.h"
#include "tests/player/whole_program/game_script.h"
#include "tests/test_temp.h"

namespace {

int frames = 0, step = 0, step_frames = 0;
float mark_time = 0.0f;
vector at_press{}, at_steady{}, at_release{}, at_rest{};
float steady_time = 0.0f, release_time = 0.0f;
room* start_room = nullptr;
room* end_room = nullptr;
float yaw_before = 0.0f, yaw_after_keys = 0.0f, turn_time = 0.0f, turn_started = 0.0f, yaw_after_mouse = 0.0f;
int frames_in_walk = 0;
std::uint64_t last_picture = 0;
int repeated_pictures = 0;

player& pl = global_player;

using game_script::now;
using game_script::position;
float yaw() { return std::atan2(pl.body.body.axis_x.z, pl.body.body.axis_x.x) * -180.0f / 3.14159265f; }
float distance(const vector& a, const vector& b) {
  return std::sqrt((a.x - b.x) * (a.x - b.x) + (a.y - b.y) * (a.y - b.y) + (a.z - b.z) * (a.z - b.z));
}

// A hash of the engine's screen: a repeated picture while walking is a frame
// that was not drawn from the moving camera.
std::uint64_t picture() {
  engine_screen s{};
  engine__get_defined_screen(&s);
  std::uint64_t h = 1469598103934665603ull;
  if (s.pixels == nullptr) return 0;
  for (std::int32_t y = 0; y < s.height; y += 3)
    for (std::int32_t x = 0; x < s.width * s.bytes_per_pixel; x += 7)
      h = (h ^ s.pixels[y * s.bytes_per_row + x]) * 1099511628211ull;
  return h;
}

void screenshot(const char* name) {
  if (!demo_copy::write_screen_png(name)) std::fprintf(stderr, "convert failed for %s\n", name);
}

void key(SDL_Scancode code, bool down) { push_key(down, code); }
void next(int to) {
  step = to;
  step_frames = 0;
  mark_time = now();
}

void script() {
  ++step_frames;
  // The level's start fades the view in before the player walks.
  const bool level_ready = game_script::level_ready();
  switch (step) {
    case 0:  // the title, "options" and "select level" to the first level
    case 1:
    case 2:
      if (game_script::menu_step(step, step_frames)) next(step + 1);
      return;
    case 3:  // the level, the body on the floor: forward goes down 300 ms later
      if (!level_ready) {
        mark_time = now();
        return;
      }
      if (now() - mark_time >= 300.0f) {
        screenshot("player_walk_before");
        at_press = position();
        place eye;
        pl.camera.point.get_place(&eye);
        start_room = eye.in_room;
        key(SDL_SCANCODE_W, true);
        next(4);
      }
      return;
    case 4:  // steady walking from 300 ms on; let go at 1000 ms
      ++frames_in_walk;
      if (pl.camera.device.enabled) {
        const std::uint64_t h = picture();
        if (h == last_picture) ++repeated_pictures;
        last_picture = h;
      }
      if (steady_time == 0.0f && now() - mark_time >= 300.0f) {
        at_steady = position();
        steady_time = now();
      }
      if (now() - mark_time >= 1000.0f) {
        at_release = position();
        release_time = now();
        screenshot("player_walk_after_step");
        next(5);
      }
      return;
    case 5:  // held on: the annex's far wall stops the body
      if (now() - mark_time >= 2000.0f) {
        key(SDL_SCANCODE_W, false);
        at_rest = position();
        place eye;
        pl.camera.point.get_place(&eye);
        end_room = eye.in_room;
        key(SDL_SCANCODE_LEFT, true);
        next(6);
      }
      return;
    case 6:  // the look key held: the turn between two frames while it is down
      if (turn_started == 0.0f && now() - mark_time >= 100.0f) {
        yaw_before = yaw();
        turn_started = now();
      }
      if (turn_started != 0.0f && now() - mark_time >= 500.0f) {
        key(SDL_SCANCODE_LEFT, false);
        yaw_after_keys = yaw();
        turn_time = now() - turn_started;
        push_motion(400, 240);
        next(7);
      }
      return;
    case 7:
      if (step_frames > 10) {
        yaw_after_mouse = yaw();
        screenshot("player_walk_after_turn");
        // The profile's screenshot key.
        key(SDL_SCANCODE_F12, true);
        key(SDL_SCANCODE_F12, false);
        next(8);
      }
      return;
    case 8:
      if (step_frames > 10) {
        game_system.set_quit();
        next(9);
      }
      return;
    default:
      return;
  }
}

void each_frame() {
  ++frames;
  script();
  if (frames > 20000) {
    std::fprintf(stderr, "\nstuck at step %d\n", step);
    game_system.set_quit();
  }
}

[[noreturn]] void run_demo() {
  dup2(2, 1);
  const std::string folder = demo_copy::enter("player_walk");
  demo_copy::remove_creatures("level1.vesk");
  alarm(240);
  vesk_register_program_services();
  frame_clock::play_frames(each_frame);
  const int code = vesk_main();
  std::fflush(stdout);
  // The screenshot key's shot, turned into a PNG as the README says.
  const std::string shot = folder + "/user/shot/vesk_00";
  const std::string header = vesk_test::read_file(shot + ".bif");
  const std::string png = std::string(VESK_BUILD_FOLDER) + "/player_walk_screenshot_key.png";
  const std::string convert = "/usr/bin/convert -size 640x480 -depth 8 rgb:" + shot + ".raw " + png;
  const bool shot_ok = header.find("width 640") != std::string::npos &&
                       vesk_test::read_file(shot + ".raw").size() == 640u * 480u * 3u &&
                       std::system(convert.c_str()) == 0;
  const float steady_speed = distance(at_release, at_steady) / (release_time - steady_time);
  float turned = yaw_after_keys - yaw_before;
  if (turned > 180.0f) turned -= 360.0f;
  if (turned <= -180.0f) turned += 360.0f;
  std::fprintf(stderr,
               "\nstep %d speed %.4f (%.1f in %.0f ms) walked %.1f rest z %.1f rooms %s\n"
               "turn %.2f in %.0f ms, mouse %.2f, repeated %d of %d\nexit %d\n",
               step, steady_speed, distance(at_release, at_steady), release_time - steady_time,
               distance(at_rest, at_press), at_rest.z, start_room != end_room ? "changed" : "same", turned,
               turn_time, yaw_after_mouse - yaw_after_keys, repeated_pictures, frames_in_walk, code);
  const bool speed_ok = std::fabs(steady_speed - 0.3f) <= 0.3f * 0.02f;
  // 120 degrees a second, between two frames while the key is held.
  const bool turn_ok = std::fabs(std::fabs(turned) - 0.12f * turn_time) <= 0.12f * turn_time * 0.02f;
  // The annex's far wall at z = -192 holds the bottom sphere (radius 60).
  const bool wall_ok = std::fabs(at_rest.z - (-192.0f + 60.0f)) <= 2.0f;
  std::fprintf(stderr, "speed %s turn %s wall %s shot %s\n", speed_ok ? "ok" : "off", turn_ok ? "ok" : "off",
               wall_ok ? "ok" : "off", shot_ok ? "ok" : "off");
  std::fflush(nullptr);
  _exit(code);
}

TEST(PlayerWalkProgram, ForwardWalksAtTheStepSpeedAWallStopsItAndTheKeysAndMouseTurnTheView) {
  EXPECT_EXIT(run_demo(), ::testing::ExitedWithCode(0),
              "\nstep 9 speed [0-9.]+ \\([0-9.]+ in [0-9]+ ms\\) walked [0-9.]+ rest z -[0-9.]+ rooms changed\n"
              "turn -?[0-9.]+ in [0-9]+ ms, mouse -?[0-9.]*[1-9][0-9]*, repeated 0 of [0-9]+\nexit 0\n"
              "speed ok turn ok wall ok shot ok");
}

}  // namespace
