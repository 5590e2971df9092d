// The player on the first level's lift, in the whole program on a copy of
// the demo game: the body is set down on the deck (off its middle, or
// touching the annex's east and north walls) or walks onto it and stops,
// before door 1 first opens; the script follows it through a whole cycle of
// the lift (up 120 while the door stands open, down again when it shuts)
// and checks that the deck and the body went the whole way, that the body
// stayed where it stood and the deck held it all the way, and that it took
// no hurt (only the slow drain). The level's creatures are taken out of the
// copy: the lanternhead comes hunting the player into the annex within a few
// seconds, shoves it into the corner from the bench and pins it against the
// east wall (its bite takes 5), and the pinned body stops the lift short.
#include <gtest/gtest.h>

#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "elements/world/mover_element.h"
#include "player/player.h"
#include "release/program_services.h"
#include "schedule/event_control.h"
#include "shell/game_system.h"
#include "tests/platform/platform_test_support.h"
#include "tests/player/whole_program/demo_copy.h"
#include "tests/player/whole_program/frame_clock.h"
#include "tests/player/whole_program/game_script.h"
#include "tests/test_temp.h"

namespace {

player& pl = global_player;
int frames = 0, step = 0, step_frames = 0;
float mark_time = 0.0f;

using game_script::now;
using game_script::position;

mover_element* lift = nullptr;
float deck_top() {
  vector v{};
  lift->body.position_at(&v, event_control.target_time);
  return v.y + 4.0f;
}

// Where the body is set down (the deck's middle is at x 576, z -128).
constexpr float radius = 60.0f;
// Where the body is set down and where it walks to (the same: it is set
// down on the deck). The annex's east and north walls are at x 640 and
// z -192: a body at (580, -132) touches both.
struct lift_case {
  const char* name;
  float from_x, from_z, to_x, to_z;
};
const lift_case lift_cases[] = {
    {"set down off the deck's middle", 566.0f, -118.0f, 566.0f, -118.0f},
    {"set down against the corner's walls", 580.0f, -132.0f, 580.0f, -132.0f},
    {"walked onto the deck from the annex's middle", 470.0f, -22.0f, 566.0f, -118.0f},
    {"walked onto the deck from the hall's side", 560.0f, -55.0f, 566.0f, -118.0f},
};
float from_x = 0.0f, from_z = 0.0f, start_x = 0.0f, start_z = 0.0f;
float bottom = 0.0f, highest = 0.0f, body_highest = 0.0f, worst_gap = 0.0f, strayed = 0.0f;
float energy_before = 0.0f, energy_after = 0.0f;
int frames_let_go = 0, samples = 0, hits = 0;
bool walking = true;
float stood_x = 0.0f, stood_z = 0.0f, energy_last = 0.0f;

void next(int to) {
  step = to;
  step_frames = 0;
  mark_time = now();
}

void script() {
  ++step_frames;
  switch (step) {
    case 0:  // the title, "options" and "select level" to the first level
    case 1:
    case 2:
      if (game_script::menu_step(step, step_frames)) next(step + 1);
      return;
    case 3:  // the level: the body set down in the annex before the bench, facing the deck
      if (!game_script::level_ready()) return;
      lift = demo_copy::find_lift();
      if (lift == nullptr) {
        std::fprintf(stderr, "\nno lift\n");
        game_system.set_quit();
        next(9);
        return;
      }
      {
        place at{};
        pl.body.mover.get_place(&at);
        place on{};
        lift->body.get_place(&on);
        at.in_room = on.in_room;
        at.position = vector{from_x, from_x == start_x ? deck_top() + radius + 1.0f : radius + 1.0f, from_z};
        pl.body.set_position(&at);
        at.position = vector{start_x, at.position.y, start_z - 1.0f};
        pl.body.set_direction(&at);
        walking = from_x != start_x || from_z != start_z;
        bottom = deck_top();
      }
      next(4);
      return;
    case 4:  // walks onto the deck and stops there, before door 1 first opens (4 s after the start)
      if (step_frames == 5 && walking) push_key(true, SDL_SCANCODE_W);
      if (step_frames > 5 && walking) {
        const vector p = position();
        if ((std::hypot(p.x - start_x, p.z - start_z) < 6.0f || now() - mark_time > 1500.0f)) {
          push_key(false, SDL_SCANCODE_W);
          walking = false;
        }
      }
      if (!walking && now() - mark_time >= 2000.0f) {
        const vector p = position();
        stood_x = p.x;
        stood_z = p.z;
        energy_before = pl.body.energy;
        energy_last = energy_before;
        next(5);
      }
      return;
    case 5: {  // the lift's cycle: up from 4 s, top at 7 s, down from 8 s, down at 11 s
      const vector p = position();
      highest = std::max(highest, deck_top() - bottom);
      body_highest = std::max(body_highest, p.y - (bottom + radius));
      worst_gap = std::max(worst_gap, std::fabs(p.y - (deck_top() + radius)));
      strayed = std::max(strayed, std::hypot(p.x - stood_x, p.z - stood_z));
      if (energy_last - pl.body.energy > 2.0f) ++hits;
      energy_last = pl.body.energy;
      if (!pl.body.bottom_excluder.hold.grasped_by_point.is_connected()) ++frames_let_go;
      ++samples;
      if (std::getenv("VESK_LIFT_TRACE") != nullptr && step_frames % 10 == 0)
        std::fprintf(stderr, "t %.0f deck %.1f body %.1f %.1f %.1f held %d energy %.1f\n", now() - mark_time,
                     deck_top() - bottom, p.x, p.y, p.z, pl.body.bottom_excluder.hold.grasped_by_point.is_connected(),
                     pl.body.energy);
      if (now() - mark_time >= 9000.0f) {
        energy_after = pl.body.energy;
        game_system.set_quit();
        next(9);
      }
      return;
    }
    default:
      return;
  }
}

void each_frame() {
  ++frames;
  script();
  if (frames > 40000) {
    std::fprintf(stderr, "\nstuck at step %d\n", step);
    game_system.set_quit();
  }
}

[[noreturn]] void run_demo(const lift_case& c) {
  from_x = c.from_x;
  from_z = c.from_z;
  start_x = c.to_x;
  start_z = c.to_z;
  dup2(2, 1);
  demo_copy::enter("player_lift");
  demo_copy::remove_creatures("level1.vesk");
  alarm(240);
  vesk_register_program_services();
  frame_clock::play_frames(each_frame);
  const int code = vesk_main();
  std::fflush(stdout);
  const vector end = position();
  std::fprintf(stderr,
               "\nstep %d deck rose %.1f body rose %.1f gap %.2f strayed %.1f let go %d of %d frames energy %.1f to %.1f "
               "hits %d stood %.1f %.1f end %.1f %.1f\nexit %d\n",
               step, highest, body_highest, worst_gap, strayed, frames_let_go, samples, energy_before, energy_after,
               hits, stood_x, stood_z, end.x, end.z, code);
  const bool rode = std::fabs(highest - 120.0f) <= 0.5f && std::fabs(body_highest - 120.0f) <= 2.0f;
  const bool stayed = worst_gap <= 2.0f && strayed <= 2.0f && frames_let_go == 0;
  // The player's energy drains slowly (about 0.2 a second); a hurt takes 5 at once.
  const bool unhurt = hits == 0 && energy_after >= energy_before - 3.0f;
  std::fprintf(stderr, "rode %s stayed %s unhurt %s\n", rode ? "ok" : "off", stayed ? "ok" : "off",
               unhurt ? "ok" : "off");
  std::fflush(nullptr);
  _exit(code);
}

TEST(PlayerLiftProgram, ThePlayerStandingOnTheFirstLevelsLiftRidesAWholeCycleUnhurt) {
  for (const lift_case& c : lift_cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EXIT(run_demo(c), ::testing::ExitedWithCode(0), "\nstep 9 [^\n]*\nexit 0\nrode ok stayed ok unhurt ok");
  }
}

}  // namespace
