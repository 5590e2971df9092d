// The pick-ups and the head-up display in the whole program on a copy of the
// demo game: in the first level the body is put on each of its six upgrades
// in turn; the commands that reach the player are logged and the display's
// numbers follow them. Then the rocket mode is taken and the frame is read
// back: each digit that the display placed is found in the drawn picture
// (the white cells of its glyph, which are not white in the next picture,
// drawn without the display) and must be the digit of the energy or of the
// rocket count.
// The pictures are written as PNG into the build folder.
#include <gtest/gtest.h>

#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "core/project_file.h"
#include "core/project_file_control.h"
#include "elements/logic/element_frame.h"
#include "platform/screen.h"
#include "platform/screen_records.h"
#include "player/hud/player_panel.h"
#include "player/player.h"
#include "player/upgrades/upgrade_element.h"
#include "player/upgrades/upgrade_unit.h"
#include "release/program_services.h"
#include "render/engine.h"
#include "render/scene/piece.h"
#include "shell/game_system.h"
#include "tests/platform/platform_test_support.h"
#include "tests/player/whole_program/demo_copy.h"
#include "tests/player/whole_program/frame_clock.h"
#include "tests/player/whole_program/game_script.h"
#include "tests/test_temp.h"

namespace {

int frames = 0, step = 0, step_frames = 0;
player& pl = global_player;

// The glyphs of the demo's digits: 5 x 7 cells of 4 panel units, rows from
// the top, "#" lit (the menu font's).
const char* const glyphs[10][7] = {
    {".###.", "#...#", "#..##", "#.#.#", "##..#", "#...#", ".###."},
    {"..#..", ".##..", "..#..", "..#..", "..#..", "..#..", ".###."},
    {".###.", "#...#", "....#", "...#.", "..#..", ".#...", "#####"},
    {"#####", "...#.", "..#..", "...#.", "....#", "#...#", ".###."},
    {"...#.", "..##.", ".#.#.", "#..#.", "#####", "...#.", "...#."},
    {"#####", "#....", "####.", "....#", "....#", "#...#", ".###."},
    {"..##.", ".#...", "#....", "####.", "#...#", "#...#", ".###."},
    {"#####", "....#", "...#.", "..#..", ".#...", ".#...", ".#..."},
    {".###.", "#...#", "#...#", ".###.", "#...#", "#...#", ".###."},
    {".###.", "#...#", "#...#", ".####", "....#", "...#.", ".##.."},
};

// The upgrades of level 1 in the order the body visits them, with the
// command each gives.
struct visit {
  const char* element;
  const char* command;
  float energy;  // what the energy gains
};
const visit visits[] = {
    {"upgrade_green", "energy 2", 2.0f},       {"upgrade_yellow", "energy 10", 10.0f},
    {"upgrade_red", "energy 50", 50.0f},       {"upgrade_flame", "add_flame 20", 0.0f},
    {"upgrade_rocket", "add_rocket 5", 0.0f},  {"upgrade_dark", "add_dark 5", 0.0f},
};
constexpr int visit_count = 6;
int visiting = 0;

std::vector<std::string> commands;  // the command lines that reached the player
owner_callback real_owner{};
float energy_before = 0.0f;
std::string failures;

void fail(const std::string& what) { failures += what + "; "; }

std::int32_t logging_owner(void* self, command* cmd) {
  if (command_int(cmd, 0) == msg_command_line) {
    // Only the pick-ups' words: the level's pool and creatures tell the
    // player other things.
    auto* line = command_ptr<command_line>(cmd, 1);
    const std::string text(line->text, line->length);
    for (const char* word : {"energy ", "add_flame ", "add_rocket ", "add_dark "})
      if (text.rfind(word, 0) == 0) {
        commands.push_back(text);
        std::fprintf(stderr, "\npick-up: %s\n", text.c_str());
      }
  }
  return real_owner.handler(self, cmd);
}

upgrade_head* unit_of(const char* name) {
  project_file* file = project_file_control.get_project_file("level1.vesk");
  std::int32_t index = 0;
  if (file == nullptr || !file->find_chunk(&index, name)) return nullptr;
  auto* point = static_cast<connect_point*>(file->get_chunk_object(index));
  if (point == nullptr) return nullptr;
  auto* element = reinterpret_cast<upgrade_element*>(element_of_chunk_point(point));
  if (!element->upgrade_point.is_connected()) return nullptr;
  return reinterpret_cast<upgrade_head*>(element->upgrade_point.link & ~std::uintptr_t{3});
}

// Puts the body just over the upgrade element NAME; false when it has no unit.
bool put_over(const char* name) {
  upgrade_head* unit = unit_of(name);
  if (unit == nullptr) return false;
  place at{};
  unit->body.get_place(&at);
  at.position.y += 24.0f;
  pl.body.set_position(&at);
  return true;
}

void write_png(const char* name) {
  if (!demo_copy::write_screen_png(name)) fail(std::string("convert failed for ") + name);
}

// One placed digit: which piece, and the screen pixel at each of its cells'
// middles.
struct digit_probe {
  const piece* digit;
  int expected;
  int x[7][5], y[7][5];
  std::uint32_t with[7][5], without[7][5];
};
std::vector<digit_probe> probes;

// 1 when the screen pixel is white: the glyphs' texture at full ambient,
// which the level around them does not show.
std::uint32_t white_at(int x, int y) {
  engine_screen s{};
  engine__get_defined_screen(&s);
  if (s.pixels == nullptr || x < 0 || y < 0 || x >= s.width || y >= s.height) return 0;
  const std::uint8_t* p = s.pixels + y * s.bytes_per_row + x * s.bytes_per_pixel;
  for (std::int32_t i = 0; i < 3 && i < s.bytes_per_pixel; ++i)
    if (p[i] < 0xf0) return 0;
  return 1;
}

// The digits the display placed this frame, with the digit each should show.
void find_probes() {
  probes.clear();
  const player_panel& g = global_panel;
  const camera& view = pl.camera.device.view;
  std::int32_t energy = static_cast<std::int32_t>(pl.functions.shown_energy);
  const std::int32_t rockets = pl.functions.shown_rockets;
  for (std::uint32_t i = 0; i < g.placed_count; ++i) {
    const piece* pc = g.placed[i];
    int expected = -1;
    for (int place = 0; place < 3 && expected < 0; ++place)
      for (int d = 0; d < 10; ++d)
        if (g.energy_digits[place][d] == pc) {
          std::int32_t v = energy;
          for (int k = 0; k < place; ++k) v /= 10;
          expected = v % 10;
          if (d != expected) fail("energy place " + std::to_string(place) + " holds the copy of " + std::to_string(d));
        }
    for (int place = 0; place < 2 && expected < 0; ++place)
      for (int d = 0; d < 10; ++d)
        if (g.rocket_digits[place][d] == pc) {
          expected = place == 0 ? rockets % 10 : rockets / 10;
          if (d != expected) fail("rocket place " + std::to_string(place) + " holds the copy of " + std::to_string(d));
        }
    if (expected < 0) continue;
    digit_probe p{};
    p.digit = pc;
    p.expected = expected;
    for (int r = 0; r < 7; ++r)
      for (int c = 0; c < 5; ++c) {
        // The cell's middle on the glyph's front (z = 0), in camera space.
        const float lx = (c + 0.5f) * 4.0f, ly = (6 - r + 0.5f) * 4.0f;
        const placement& m = pc->place;
        const vector at{m.position.x + m.axis_x.x * lx + m.axis_y.x * ly, m.position.y + m.axis_x.y * lx + m.axis_y.y * ly,
                        m.position.z + m.axis_x.z * lx + m.axis_y.z * ly};
        float screen[2];
        view.project_point_2d(screen, &at);
        p.x[r][c] = static_cast<int>(std::floor(screen[0]));
        p.y[r][c] = static_cast<int>(std::floor(screen[1]));
      }
    probes.push_back(p);
  }
}

void sample(bool with_panel) {
  for (digit_probe& p : probes)
    for (int r = 0; r < 7; ++r)
      for (int c = 0; c < 5; ++c) (with_panel ? p.with : p.without)[r][c] = white_at(p.x[r][c], p.y[r][c]);
}

// The digit whose glyph agrees best with the white cells; white cells that
// stay white without the display count as wrong.
std::string read_digits(int* wrong_cells) {
  std::string out;
  *wrong_cells = 0;
  for (const digit_probe& p : probes) {
    int best = -1, best_score = -1;
    for (int d = 0; d < 10; ++d) {
      int score = 0;
      for (int r = 0; r < 7; ++r)
        for (int c = 0; c < 5; ++c)
          score += ((p.with[r][c] == 1 && p.without[r][c] == 0) == (glyphs[d][r][c] == '#')) ? 1 : 0;
      if (score > best_score) best = d, best_score = score;
    }
    out += std::to_string(best);
    *wrong_cells += 35 - best_score;
    if (best != p.expected) fail("read " + std::to_string(best) + " where " + std::to_string(p.expected) + " is drawn");
  }
  return out;
}

void key(SDL_Scancode code, bool down) { push_key(down, code); }
void next(int to) {
  step = to;
  step_frames = 0;
}

float shown_energy_at_pick_ups = 0.0f, flame_fraction = 0.0f;
std::int32_t rockets_after = 0, dark_after = 0;
std::string digits_read;
int wrong_cells = 0;
bool key_down = false;
place start_place{};
int settled_frames = 0;

void script() {
  ++step_frames;
  const bool level_ready = game_script::level_ready();
  switch (step) {
    case 0:  // the title, "options" and "select level" to the first level
    case 1:
    case 2:
      if (game_script::menu_step(step, step_frames)) next(step + 1);
      return;
    case 3:  // in the level: the log goes on, the energy starts low so that no gain is cut, and
             // the creatures cannot hurt
      if (level_ready && step_frames > 20) {
        real_owner = pl.body.owner;
        pl.body.owner.handler = &logging_owner;
        pl.body.mover.get_place(&start_place);
        pl.body.energy = 10.0f;
        // The level's creatures would kill a player that weak.
        pl.body.set_vulnerable(0);
        // Energy above 20.5 drains with game time, which a slow run lets pass
        // between a visit's start and its pick-up: the gains are measured
        // without the drain.
        pl.functions.energy_loss_rate = 0.0f;
        if (pl.functions.shown_rockets != 0 || pl.functions.flame_fraction != 0.0f) fail("ammunition at the start");
        next(4);
      }
      return;
    case 4: {  // onto the next upgrade
      if (step_frames < 30) return;  // the shown energy catches up meanwhile
      if (visiting == visit_count) {
        // Back to the start, away from the stands that would hide the display.
        pl.body.set_position(&start_place);
        next(6);
        return;
      }
      energy_before = pl.body.energy;
      if (!put_over(visits[visiting].element)) {
        fail(std::string("no unit for ") + visits[visiting].element);
        game_system.set_quit();
        next(99);
        return;
      }
      next(5);
      return;
    }
    case 5:  // its command arrives
      // The rocket sphere rides the lift; a slow run may take the dark
      // gallon, a room away, before the body stands on the sphere, so the
      // visit waits for its own command among those that came.
      if (std::find(commands.begin(), commands.end(), visits[visiting].command) != commands.end()) {
        const visit& v = visits[visiting];
        const float gained = pl.body.energy - energy_before;
        if (std::fabs(gained - v.energy) > 0.5f)
          fail(std::string(v.element) + " gave " + std::to_string(gained) + " energy");
        std::fprintf(stderr, "after %s: energy %.1f fuel %.1f rockets %d dark %d\n", v.element, pl.body.energy,
                     pl.functions.flame_fuel, pl.functions.rocket_count, pl.functions.dark_count);
        ++visiting;
        next(4);
      } else if (step_frames % 60 == 0 && step_frames <= 600) {
        // Not taken yet: the lift may have carried the upgrade away from
        // where the body was put; put it over the upgrade again.
        put_over(visits[visiting].element);
      } else if (step_frames > 600) {
        fail(std::string("nothing from ") + visits[visiting].element);
        ++visiting;
        next(4);
      }
      return;
    case 6:  // the numbers of the display, then the rocket mode
      if ((std::fabs(pl.functions.shown_energy - pl.body.energy) < 0.5f && step_frames > 30) || step_frames > 600) {
        shown_energy_at_pick_ups = pl.functions.shown_energy;
        flame_fraction = pl.functions.flame_fraction;
        rockets_after = pl.functions.rocket_count;
        dark_after = pl.functions.dark_count;
        key(SDL_SCANCODE_3, true);
        key_down = true;
        next(7);
      }
      return;
    case 7:  // the key held; the drum turns to the thrower in its rocket mode
      // (The selection is read by the body's tick, which may come only
      // after several frames: the key stays down until the drum turns.)
      if (key_down && (pl.functions.weapon_turning == 1 || pl.functions.thrower_mode == 1)) {
        key(SDL_SCANCODE_3, false);
        key_down = false;
      }
      // The picture read is the one drawn before this frame's script: the
      // state has to hold for some frames first.
      if (pl.functions.nail_side == 0 && pl.functions.thrower_mode == 1 && pl.functions.weapon_turning == 0 &&
          pl.functions.shown_rockets == 5)
        ++settled_frames;
      else
        settled_frames = 0;
      if (settled_frames > 10) {
        write_png("player_hud_rocket_mode");
        find_probes();
        sample(true);
        pl.functions.panel_loaded = 0;  // the same view without the display
        next(8);
      } else if (step_frames > 600) {
        fail("no rocket mode: side " + std::to_string(pl.functions.nail_side) + " mode " +
             std::to_string(pl.functions.thrower_mode) + " rockets " + std::to_string(pl.functions.shown_rockets));
        next(9);
      }
      return;
    case 8:
      if (step_frames > 2) {
        write_png("player_hud_without_panel");
        sample(false);
        pl.functions.panel_loaded = 1;
        digits_read = read_digits(&wrong_cells);
        next(9);
      }
      return;
    case 9:
      if (step_frames > 2) {
        game_system.set_quit();
        next(10);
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
  const std::string folder = demo_copy::enter("player_hud");
  alarm(240);
  vesk_register_program_services();
  frame_clock::play_frames(each_frame);
  const int code = vesk_main();
  std::fflush(stdout);
  std::fprintf(stderr,
               "\nstep %d picked %zu energy %.1f flame %.2f rockets %d dark %d digits %s (%zu placed, %d cells off)\n"
               "failures: %s\nexit %d\n",
               step, commands.size(), shown_energy_at_pick_ups, flame_fraction, rockets_after, dark_after,
               digits_read.c_str(), probes.size(), wrong_cells, failures.empty() ? "none" : failures.c_str(), code);
  std::fflush(nullptr);
  vesk_test::remove_folder(folder);
  _exit(code);
}

TEST(PlayerHudProgram, TheSixUpgradesArePickedUpAndTheDisplayDrawsTheirNumbers) {
  EXPECT_EXIT(run_demo(), ::testing::ExitedWithCode(0),
              "pick-up: energy 2\n(.*\n)*pick-up: energy 10\n(.*\n)*pick-up: energy 50\n(.*\n)*"
              "pick-up: add_flame 20\n(.*\n)*pick-up: add_(rocket|dark) 5\n(.*\n)*pick-up: add_(dark|rocket) 5\n(.*\n)*"
              "step 10 picked 6 energy [0-9.]+ flame 0.20 rockets 5 dark 5 digits [0-9]+5 \\([2-4] placed, [0-4] cells off\\)\n"
              "failures: none\nexit 0\n");
}

}  // namespace
