// The demo game played by a script, in the whole program on a copy of the
// demo folder: the title, the menu, the first level from the hall (the
// rocket sphere at the lift, a whole cycle of the lift, the red energy in the
// entry, the corridor, the stair's trigger that opens door 4, the library's
// dark gallon), then esc back to the menu and its own "quit". A state machine
// runs once a frame from the game thread: it steers the player (the body
// turned toward the next point, "forward" held) and waits for states. Every
// step has its own bound in game time and in frames, so a stuck step ends the
// run with a report that names it; nothing waits for wall-clock time.
#include <gtest/gtest.h>

#include <unistd.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "platform/screen.h"
#include "player/player.h"
#include "release/program_services.h"
#include "schedule/event_control.h"
#include "schedule/timed_control.h"
#include "shell/game_system.h"
#include "shell/loop/game_main_loop.h"
#include "shell/menu/option.h"
#include "shell/menu/option_menu.h"
#include "tests/platform/platform_test_support.h"
#include "tests/test_temp.h"

namespace {

player& pl = global_player;
void (*real_show_frame)();

float now() { return timed_control.total_game_time; }
vector position() {
  vector v{};
  pl.body.mover.position_at(&v, event_control.target_time);
  return v;
}
float flat_distance(const vector& a, float x, float z) { return std::hypot(a.x - x, a.z - z); }

// ---- input ------------------------------------------------------------------------------
bool forward_held = false;
void key(SDL_Scancode code, bool down) { push_key(down, code); }
void tap(SDL_Scancode code) {
  key(code, true);
  key(code, false);
}
void hold_forward(bool on) {
  if (on != forward_held) key(SDL_SCANCODE_W, on);
  forward_held = on;
}

// One frame of walking toward (x, z): true (and forward let go) once there.
bool go_to(float x, float z, float within = 24.0f) {
  const vector p = position();
  if (flat_distance(p, x, z) < within) {
    hold_forward(false);
    return true;
  }
  place at{};
  pl.body.mover.get_place(&at);
  at.position = vector{x, p.y, z};
  pl.body.set_direction(&at);
  hold_forward(true);
  return false;
}

// ---- the steps ---------------------------------------------------------------------------
struct step {
  const char* name;
  float bound_ms;  // game time the step may take
  bool (*run)();   // one frame; true when the step is over
};

int waypoint = 0;        // the next point of a walking step
float mark = 0.0f;       // a step's own time mark
float value_before = 0;  // a value before a pick-up
int frames_in_step = 0;
float step_started = 0.0f;
std::string failure;

// Walks the points in order, one a frame.
bool walk(std::initializer_list<std::pair<float, float>> points) {
  const auto* p = points.begin() + waypoint;
  if (p == points.end()) return true;
  if (go_to(p->first, p->second)) ++waypoint;
  return waypoint == static_cast<int>(points.size());
}

bool level_ready() {
  return pl.body.mover.active == 1 && pl.playing == 1 && pl.body.on_floor == 1 &&
         pl.functions.mode == player_mode::walk;
}

const step steps[] = {
    {"title", 20000.0f,
     [] {
       if (option_state.title_running && frames_in_step > 5) {
         tap(SDL_SCANCODE_SPACE);
         return true;
       }
       return false;
     }},
    {"menu: options", 20000.0f,
     [] {
       if (option_state.panel_shown && option_state.current_panel == option_menu::options_panel() &&
           frames_in_step > 5) {
         tap(SDL_SCANCODE_RETURN);
         return true;
       }
       return false;
     }},
    {"menu: select level", 20000.0f,
     [] {
       if (option_state.panel_shown && option_state.current_panel == option_menu::level_panel() &&
           frames_in_step > 5) {
         tap(SDL_SCANCODE_RETURN);
         return true;
       }
       return false;
     }},
    {"level 1 starts in the hall", 30000.0f,
     [] {
       return level_ready() && frames_in_step > 10 &&
              flat_distance(position(), 480.0f, 250.0f) < 2.0f;
     }},
    // The annex's north-east corner holds the lift; the walls stop the body
    // on its platform, where the rocket sphere rides.
    {"onto the lift: the rocket sphere", 15000.0f,
     [] {
       if (frames_in_step == 1) value_before = static_cast<float>(pl.functions.rocket_count);
       go_to(700.0f, -260.0f, 1.0f);
       return pl.functions.rocket_count >= static_cast<std::int32_t>(value_before) + 5;
     }},
    // The lift carries no body: its platform is a loose object without
    // collision, so the player waits beside it until it has risen and come
    // down once (door 1's cycle drives it) instead of riding it.
    {"the lift rises and comes down", 20000.0f,
     [] {
       hold_forward(false);
       if (frames_in_step == 1) mark = now();
       // door 1 opens 4 s after the start and shuts 4 s later, with the lift
       return now() - mark > 9000.0f;
     }},
    {"to the entry: the red energy", 20000.0f,
     [] {
       if (frames_in_step == 1) value_before = pl.body.energy;
       return walk({{480.0f, -60.0f}, {420.0f, 160.0f}, {240.0f, 160.0f}, {262.0f, 262.0f}}) &&
              pl.body.energy > value_before;
     }},
    {"through the corridor to the stair's trigger", 20000.0f,
     [] { return walk({{160.0f, 250.0f}, {160.0f, 480.0f}, {160.0f, 700.0f}, {250.0f, 800.0f}}); }},
    {"door 4 opens: into the library", 10000.0f,
     [] { return walk({{400.0f, 800.0f}}); }},
    {"the dark gallon", 15000.0f,
     [] {
       if (frames_in_step == 1) value_before = static_cast<float>(pl.functions.dark_count);
       go_to(600.0f, 690.0f, 10.0f);
       return pl.functions.dark_count > static_cast<std::int32_t>(value_before);
     }},
    // Back to the menu and out through its own "quit": esc opens "options",
    // end selects "quit", enter asks "are you sure ?" on "yes", y answers.
    {"esc: the menu", 10000.0f,
     [] {
       hold_forward(false);
       if (frames_in_step == 3) tap(SDL_SCANCODE_ESCAPE);
       return frames_in_step > 3 && option_state.panel_shown &&
              option_state.current_panel == option_menu::options_panel();
     }},
    {"quit", 10000.0f,
     [] {
       if (frames_in_step == 3) tap(SDL_SCANCODE_END);
       if (frames_in_step == 6) tap(SDL_SCANCODE_RETURN);
       return frames_in_step > 7;
     }},
};
constexpr int step_count = static_cast<int>(sizeof(steps) / sizeof(steps[0]));
int current = 0;

void report_step(const char* what) {
  const vector p = position();
  std::fprintf(stderr, "step \"%s\" %s at %.0f ms: position %.0f %.0f %.0f energy %.1f flame %.0f rockets %d dark %d\n",
               steps[current].name, what, now() - step_started, p.x, p.y, p.z, pl.body.energy,
               pl.functions.flame_fuel, pl.functions.rocket_count, pl.functions.dark_count);
}

void next_step() {
  report_step("done");
  ++current;
  waypoint = 0;
  frames_in_step = 0;
  step_started = now();
  mark = now();
}

// The quit at the end: End selects "quit", Return "yes".
int quit_phase = 0;

void script() {
  if (current >= step_count) {
    if (quit_phase == 0) {
      std::fprintf(stderr, "playthrough complete\n");
      quit_phase = 1;
    }
    if (quit_phase == 3) tap(SDL_SCANCODE_Y);
    // The game's own quit ends the run; a frame bound catches one that does not.
    if (++quit_phase > 2000 && failure.empty()) {
      failure = "the menu's quit did not end the program";
      game_system.set_quit();
    }
    return;
  }
  ++frames_in_step;
  if (frames_in_step == 1) step_started = now();
  if (std::getenv("VESK_PLAYTHROUGH_TRACE") != nullptr && frames_in_step % 20 == 0) {
    report_step("trace");
    std::fprintf(stderr, "ready %d mode %u playing %u floor %u fwd %u mouse %.2f\n", level_ready(),
                 pl.functions.mode, pl.playing, pl.body.on_floor, pl.control.forward_held, pl.control.mouse_step_accumulator);
    std::fprintf(stderr, "  attack %u nail %u fetched %u reload %.0f\n", pl.control.attack_held, pl.functions.nail_side,
                 pl.functions.weapons_fetched, pl.functions.nail_reload);
  }
  if (steps[current].run()) {
    next_step();
    return;
  }
  if (now() - step_started > steps[current].bound_ms || frames_in_step > 30000) {
    hold_forward(false);
    report_step("got stuck");
    failure = steps[current].name;
    current = step_count;
    quit_phase = 1;
    game_system.set_quit();
  }
}

void watch_show_frame() {
  script();
  real_show_frame();
}

[[noreturn]] void play_demo() {
  dup2(2, 1);
  const std::string folder = vesk_test::make_temp_folder("demo_playthrough");
  const std::string copy = "cp -r '" VESK_DEMO_FOLDER "/.' '" + folder + "'";
  if (std::system(copy.c_str()) != 0 || chdir(folder.c_str()) != 0) _exit(3);
  if (setenv("VESK_USER_DIR", (folder + "/user").c_str(), 1) != 0) _exit(3);
  alarm(600);
  vesk_register_program_services();
  real_show_frame = game_frame.show_frame;
  game_frame.show_frame = watch_show_frame;
  const int code = vesk_main();
  std::fflush(stdout);
  std::fprintf(stderr, "\n%s\nexit %d\n", failure.empty() ? "playthrough ok" : ("stuck: " + failure).c_str(), code);
  std::fflush(nullptr);
  const std::string remove = "rm -rf '" + folder + "'";
  if (std::system(remove.c_str()) != 0) _exit(3);
  _exit(code);
}

TEST(DemoPlaythroughProgram, TheScriptPlaysTheRouteFromTheTitleBackToTheMenuAndQuits) {
  EXPECT_EXIT(play_demo(), ::testing::ExitedWithCode(0), 
              "precalculate scene statics \\(level1\\.vesk\\) \\.\\.\\. ready\\.(.|\n)*"
              "step \"the dark gallon\" done(.|\n)*playthrough complete\n(.|\n)*"
              "still allocated memory size: 0\n(.|\n)*playthrough ok\nexit 0\n");
}

}  // namespace
