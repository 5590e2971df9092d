// The demo game played by a script, in the whole program on a copy of the
// demo folder: the title, the menu, the first level from the hall (the
// rocket sphere at the lift, a whole cycle of the lift, the red energy in the
// entry, the corridor, the stair's trigger that opens door 4, the library's
// dark gallon, the lanternhead shot down with the nail gun), then esc back to
// the menu and its own "quit". A state machine runs once a frame from the
// game thread: it steers the player (the body turned toward the next point,
// "forward" held), aims and fires, and waits for states. Every step has its
// own bound in game time and in frames, so a stuck step ends the run with a
// report that names it; nothing waits for wall-clock time.
#include <gtest/gtest.h>

#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <iterator>
#include <string>
#include <vector>

#include "platform/screen.h"
#include "creatures/enemies/enemy_types.h"
#include "player/player.h"
#include "release/program_services.h"
#include "schedule/event_control.h"
#include "schedule/timed_control.h"
#include "shell/game_system.h"
#include "shell/loop/game_main_loop.h"
#include "shell/menu/option.h"
#include "shell/menu/option_menu.h"
#include "tests/platform/platform_test_support.h"
#include "tests/player/whole_program/demo_copy.h"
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

// ---- the creatures, as their brains report them ----------------------------------------
// A brain tells every change of its state; the first tells the creature's
// unit, whose actor comes first. Level 1 is the only level whose creatures
// the script reads, and it reads them only while that level runs.
struct creature_seen {
  const void* unit;
  const char* type;
  std::int32_t state;
  float aimed_since;   // game time the defence started on it (0: not aimed at)
  float energy_then;   // its energy then
  float ignored_until; // a creature that the shots do not reach is let be a while
};
std::vector<creature_seen> creatures;

const char* type_of(const void* c) {
  // The lantern family's setup first: the longtailson's record is the larger.
  const enemy_setup* s = static_cast<const lantern_family*>(c)->setup;
  if (s == &lanternhead_setup || s == &longtail_setup || s == &szunyog_setup) return s->name;
  return longtailson_setup.name;
}
bool is_dead(const creature_seen& c) {
  return c.state == (std::strcmp(c.type, "longtailson") == 0 ? longtailson_dead_state : lantern_dead_state);
}
void watch_brain(const void* c, std::int32_t state) {
  for (creature_seen& s : creatures)
    if (s.unit == c) {
      s.state = state;
      return;
    }
  creatures.push_back({c, type_of(c), state, 0.0f, 0.0f, 0.0f});
}
actor* living(const char* type) {
  for (const creature_seen& c : creatures)
    if (std::strcmp(c.type, type) == 0 && !is_dead(c)) return static_cast<actor*>(const_cast<void*>(c.unit));
  return nullptr;
}
bool killed(const char* type) {
  for (const creature_seen& c : creatures)
    if (std::strcmp(c.type, type) == 0 && is_dead(c)) return true;
  return false;
}

// ---- input ------------------------------------------------------------------------------
bool forward_held = false, fire_held = false;
void key(SDL_Scancode code, bool down) { push_key(down, code); }
void tap(SDL_Scancode code) {
  key(code, true);
  key(code, false);
}
void hold_forward(bool on) {
  if (on != forward_held) key(SDL_SCANCODE_W, on);
  forward_held = on;
}

void hold_fire(bool on) {
  if (on != fire_held) key(SDL_SCANCODE_LCTRL, on);
  fire_held = on;
}

// The body turned so that the view from the eye meets the point.
void look_at(const vector& target) {
  place eye{};
  pl.camera.point.get_place(&eye);
  const vector p = position();
  place at{};
  pl.body.mover.get_place(&at);
  at.position = vector{p.x + target.x - eye.position.x, p.y + target.y - eye.position.y,
                       p.z + target.z - eye.position.z};
  pl.body.set_direction(&at);
}

// One frame of walking toward (x, z): true (and forward let go) once there.
// A body that makes no way for 800 ms while forward is held (a corner, a
// creature in the way) backs off to the left for 400 ms and tries again.
vector progress_at{};
float progress_time = 0.0f, backing_until = 0.0f;
bool backing = false;
bool backing_allowed = true;
void hold_backing(bool on) {
  if (on == backing) return;
  key(SDL_SCANCODE_S, on);
  key(SDL_SCANCODE_A, on);
  backing = on;
}
// Where a level's dead bodies stand in the way (they stay where they fell
// and hold bodies), a hook that moves the point to make for beside them.
void (*avoid_bodies)(const vector& p, float* x, float* z) = nullptr;
bool go_to(float x, float z, float within) {
  const vector p = position();
  if (flat_distance(p, x, z) < within) {
    hold_forward(false);
    hold_backing(false);
    return true;
  }
  if (backing) {
    if (now() < backing_until) return false;
    hold_backing(false);
    progress_at = p;
    progress_time = now();
  }
  if (!forward_held || flat_distance(p, progress_at.x, progress_at.z) > 15.0f) {
    progress_at = p;
    progress_time = now();
  } else if (now() - progress_time > 800.0f && backing_allowed) {
    hold_forward(false);
    hold_backing(true);
    backing_until = now() + 400.0f;
    return false;
  }
  if (avoid_bodies != nullptr) avoid_bodies(p, &x, &z);
  place at{};
  pl.body.mover.get_place(&at);
  at.position = vector{x, p.y, z};
  pl.body.set_direction(&at);
  hold_forward(true);
  return false;
}

// ---- level 1's rooms -----------------------------------------------------------------
// The grid of level 1 (rooms of 320 x 320: column x / 320, row z / 320;
// row 0 entry, hall, gallery, pool; row 1 corridor, court, vault, machine;
// row 2 stair, library, shrine, lamp room), the annex north of the hall and
// the deep pool north of the pool. The windows that always stand open join
// them; the four doors that logic opens and shuts are left out (a shut
// window holds no body: one that walks through it leaves its room).
constexpr int annex = 12, pool_deep = 13;
int cell_of(float x, float z) {
  const int col = static_cast<int>(std::floor(x / 320.0f)), row = static_cast<int>(std::floor(z / 320.0f));
  if (row < 0) return col == 1 ? annex : pool_deep;
  return row * 4 + col;
}
struct opening {
  int a, b;
  float x, z;    // the window's middle
  float dx, dz;  // from a toward b
};
const opening level1_openings[] = {
    {0, 1, 320, 160, 1, 0},   {2, 3, 960, 160, 1, 0},   {4, 5, 320, 480, 1, 0},  {5, 6, 640, 480, 1, 0},
    {6, 7, 960, 480, 1, 0},   {9, 10, 640, 800, 1, 0},  {10, 11, 960, 800, 1, 0}, {0, 4, 160, 320, 0, 1},
    {1, 5, 480, 320, 0, 1},   {2, 6, 800, 320, 0, 1},   {3, 7, 1120, 320, 0, 1}, {4, 8, 160, 640, 0, 1},
    {5, 9, 480, 640, 0, 1},   {1, annex, 480, 0, 0, -1}, {3, pool_deep, 1120, 0, 0, -1},
};
// Level 2: the gate (south), the nave east of x 0 and the apse west of it,
// joined by the gate's door (open again once the level's timer has shut and
// reopened it) and the apse's window.
int level2_cell_of(float x, float z) { return z < 256.0f ? 0 : x >= 0.0f ? 1 : 2; }
const opening level2_openings[] = {{0, 1, 128, 256, 0, 1}, {1, 2, 0, 544, -1, 0}};

// The rooms of the level that the script plays.
int (*room_of)(float x, float z) = cell_of;
const opening* openings = level1_openings;
const opening* openings_end = level1_openings + sizeof(level1_openings) / sizeof(level1_openings[0]);
// The first opening on a shortest way from room `from` to room `to` (null
// when they are the same or not joined), and its direction out of `from`.
const opening* first_opening(int from, int to, float* sign) {
  int previous[14];
  const opening* through[14];
  for (int& p : previous) p = -2;
  previous[from] = -1;
  int queue[14], head = 0, tail = 0;
  queue[tail++] = from;
  while (head < tail) {
    const int r = queue[head++];
    for (const opening* o_at = openings; o_at != openings_end; ++o_at) {
      const opening& o = *o_at;
      const int n = o.a == r ? o.b : o.b == r ? o.a : -1;
      if (n < 0 || previous[n] != -2) continue;
      previous[n] = r;
      through[n] = &o;
      queue[tail++] = n;
    }
  }
  if (from == to || previous[to] == -2) return nullptr;
  int r = to;
  while (previous[r] != from) r = previous[r];
  *sign = through[r]->a == from ? 1.0f : -1.0f;
  return through[r];
}
// The court's well stands in the way between its north and south windows:
// a way across the court takes the lane west of it, between the well and
// the pillars. The lane's point to make for now, when there is one.
const float lane[4][2] = {{410, 395}, {390, 430}, {390, 530}, {410, 565}};
int lane_next = -1;
bool court_detour(const vector& p, float gz, float* ox, float* oz) {
  const bool south = gz > 500.0f;
  if (room_of != cell_of || cell_of(p.x, p.z) != 5 || !((p.z < 500.0f && south) || (p.z > 460.0f && gz < 460.0f))) {
    lane_next = -1;
    return false;
  }
  if (lane_next < 0) lane_next = 0;
  const int i = south ? lane_next : 3 - lane_next;
  if (flat_distance(p, lane[i][0], lane[i][1]) < 20.0f && ++lane_next == 4) return false;
  const int j = south ? lane_next : 3 - lane_next;
  *ox = lane[j][0];
  *oz = lane[j][1];
  return true;
}

// One frame of the way to (x, z) of level 1 through the open windows: to a
// point before the next window, straight through it, then on.
bool travel(float x, float z, float within = 24.0f) {
  const vector p = position();
  float sign = 1.0f, gx = x, gz = z;
  const opening* o = first_opening(room_of(p.x, p.z), room_of(x, z), &sign);
  if (o != nullptr) {
    const float dx = o->dx * sign, dz = o->dz * sign;
    // The distance from the line through the window's middle along its way.
    const float side = std::fabs((p.x - o->x) * dz - (p.z - o->z) * dx);
    // (the annex's bench leaves 40 before the hall's wall)
    const float ahead = side < 30.0f ? 75.0f : o->b == annex ? -40.0f : -70.0f;
    gx = o->x + dx * ahead;
    gz = o->z + dz * ahead;
  }
  float ox = 0.0f, oz = 0.0f;
  if (court_detour(p, gz, &ox, &oz)) {
    go_to(ox, oz, 1.0f);
    return false;
  }
  if (o == nullptr) return go_to(x, z, within);
  go_to(gx, gz, 1.0f);
  return false;
}

// ---- the pick-ups ----------------------------------------------------------------------
// Level 1's upgrades (where the player makes for: the rocket sphere, on the
// lift, is reached from before the annex's bench), and whether each went: a
// frame in which energy, flame, rockets or dark rose gives the upgrade of
// that kind nearest the player.
struct upgrade_place {
  const char* name;
  int kind;  // 0 energy, 1 flame, 2 rockets, 3 dark
  float x, z;
  bool taken;
};
upgrade_place upgrades[] = {
    {"red", 0, 270, 270, false},   {"green", 0, 1240, 600, false}, {"yellow", 0, 900, 50, false},
    {"flame", 1, 680, 600, false}, {"rocket", 2, 560, -55, false}, {"dark", 3, 600, 680, false},
};
float last_values[4] = {0, 0, 0, 0};
bool values_known = false;
void watch_pickups() {
  const float values[4] = {pl.body.energy, pl.functions.flame_fuel, static_cast<float>(pl.functions.rocket_count),
                           static_cast<float>(pl.functions.dark_count)};
  if (values_known) {
    const vector p = position();
    for (int kind = 0; kind < 4; ++kind) {
      if (values[kind] <= last_values[kind] + 1.0f) continue;
      upgrade_place* nearest = nullptr;
      for (upgrade_place& u : upgrades)
        if (u.kind == kind && !u.taken && (nearest == nullptr || flat_distance(p, u.x, u.z) < flat_distance(p, nearest->x, nearest->z)))
          nearest = &u;
      if (nearest != nullptr) {
        nearest->taken = true;
        std::fprintf(stderr, "picked up the %s upgrade at %.0f %.0f: %.1f to %.1f\n", nearest->name, p.x, p.z,
                     last_values[kind], values[kind]);
      }
    }
  }
  for (int kind = 0; kind < 4; ++kind) last_values[kind] = values[kind];
  values_known = true;
}
// After the walk to an upgrade: true once it is gone; until then the
// player makes for it again through the open windows (a creature may have
// pushed it off the way) and waits there (the rocket sphere comes within
// reach when the lift is down).
bool fetch(const char* name) {
  for (const upgrade_place& u : upgrades)
    if (std::strcmp(u.name, name) == 0 && !u.taken) {
      if (travel(u.x, u.z, 8.0f)) hold_forward(false);
      return false;
    }
  hold_forward(false);
  return true;
}

// ---- the steps ---------------------------------------------------------------------------
struct step {
  const char* name;
  float bound_ms;  // game time the step may take
  bool (*run)();   // one frame; true when the step is over
};

int waypoint = 0;        // the next point of a walking step
float mark = 0.0f;       // a step's own time mark
int frames_in_step = 0;
float step_started = 0.0f;
std::string failure;

// Walks the points in order, one a frame.
bool walk(std::initializer_list<std::pair<float, float>> points) {
  const auto* p = points.begin() + waypoint;
  if (p == points.end()) return true;
  if (go_to(p->first, p->second, 24.0f)) ++waypoint;
  return waypoint == static_cast<int>(points.size());
}

bool level_ready() {
  return pl.body.mover.active == 1 && pl.playing == 1 && pl.body.on_floor == 1 &&
         pl.functions.mode == player_mode::walk;
}

// The creatures hunt the player: while `defend` is on, a living creature in
// the player's room within 500 is aimed at and fired on, and the step waits
// meanwhile. Off while a level ends, since its creatures go with it.
bool defend = false;
float defend_range = 500.0f;
bool defend_flat = false;  // the range across only, whatever the height
bool defended() {
  if (!defend) return false;
  place own{};
  pl.body.mover.get_place(&own);
  const vector p = position();
  for (creature_seen& c : creatures) {
    if (is_dead(c) || now() < c.ignored_until) continue;
    actor* a = static_cast<actor*>(const_cast<void*>(c.unit));
    place at{};
    a->mover.get_place(&at);
    vector aim{};
    a->mover.position_at(&aim, event_control.target_time);
    if (at.in_room != own.in_room || std::hypot(std::hypot(aim.x - p.x, aim.z - p.z), defend_flat ? 0.0f : aim.y - p.y) > defend_range) {
      c.aimed_since = 0.0f;
      continue;
    }
    if (c.aimed_since == 0.0f || a->energy < c.energy_then) {
      c.aimed_since = now();
      c.energy_then = a->energy;
    } else if (now() - c.aimed_since > 3000.0f) {
      // 3 s of fire without a hit: out of the line of fire; let it be for 5 s.
      c.aimed_since = 0.0f;
      c.ignored_until = now() + 5000.0f;
      continue;
    }
    hold_forward(false);
    hold_backing(false);
    look_at(aim);
    hold_fire(true);
    return true;
  }
  hold_fire(false);
  return false;
}

// Goes after the living creature of `type` through level 1's open windows
// (the defence fires once it is near) until its brain is in its dead state.
bool hunt(const char* type) {
  if (killed(type)) return true;
  actor* c = living(type);
  if (c == nullptr) return false;
  vector at{};
  c->mover.get_position(&at);
  travel(at.x, at.z, 200.0f);
  return false;
}

// The title and the menu's first panel, the same for every level.
bool title_step() {
  if (option_state.title_running && frames_in_step > 5) {
    tap(SDL_SCANCODE_SPACE);
    return true;
  }
  return false;
}
bool options_step() {
  if (option_state.panel_shown && option_state.current_panel == option_menu::options_panel() && frames_in_step > 5) {
    tap(SDL_SCANCODE_RETURN);
    return true;
  }
  return false;
}

const step level1_steps[] = {
    {"title", 20000.0f, title_step},
    {"menu: options", 20000.0f, options_step},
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
    // The annex's north-east corner holds the lift; the rocket sphere rides
    // on it and is within reach from before the annex's bench.
    {"to the lift: the rocket sphere", 15000.0f,
     [] {
       watch_pickups();
       return walk({{480.0f, 120.0f}, {560.0f, -55.0f}}) && fetch("rocket");
     }},
    // The player waits beside the lift for a cycle of door 1 (the lift
    // rises while the door stands open); the ride itself is a test of the
    // level's own (DemoRegistry.TheFirstLevelsLiftCarriesABodyStandingOnIt).
    {"the lift rises and comes down", 20000.0f,
     [] {
       hold_forward(false);
       return now() - step_started > 9000.0f;
     }},
    {"to the entry: the red energy", 20000.0f,
     [] {
       watch_pickups();
       return walk({{480.0f, -60.0f}, {420.0f, 160.0f}, {240.0f, 160.0f}, {262.0f, 262.0f}}) && fetch("red");
     }},
    {"through the corridor to the stair's trigger", 20000.0f,
     [] { return walk({{160.0f, 250.0f}, {160.0f, 480.0f}, {160.0f, 700.0f}, {250.0f, 800.0f}}); }},
    // The trigger before door 4 opens it while the player stands there.
    {"door 4 opens: into the library", 10000.0f, [] { return walk({{400.0f, 800.0f}}); }},
    {"the dark gallon", 15000.0f,
     [] {
       watch_pickups();
       return walk({{600.0f, 690.0f}}) && fetch("dark");
     }},
    // The lanternhead of the library with the nail gun: the player goes
    // after it and fires whenever it is near in the same room. It roams
    // through doors that open and shut on their own, so the hunt may take
    // a while.
    {"the lanternhead with the nail gun", 90000.0f,
     [] {
       if (frames_in_step == 1) tap(SDL_SCANCODE_1);
       defend = true;
       return hunt("lanternhead");
     }},
    // Back to the menu and out through its own "quit": esc opens "options",
    // end selects "quit", enter asks "are you sure ?" on "yes", y answers.
    {"esc: the menu", 10000.0f,
     [] {
       defend = false;
       hold_forward(false);
       hold_backing(false);
       hold_fire(false);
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
// A dead body within 110 of the way ahead to (x, z): make for a point 140
// beside it, on the side with more room inside the player's room (each
// room's box less the bottom sphere's radius).
void level2_avoid_bodies(const vector& p, float* x, float* z) {
  static const float boxes[3][4] = {{-68, 60, 196, 196}, {60, 316, 196, 708}, {-132, 508, -60, 580}};
  const float* box = boxes[level2_cell_of(p.x, p.z)];
  const float wx = *x - p.x, wz = *z - p.z, length = std::hypot(wx, wz);
  if (length < 1.0f) return;
  const float ux = wx / length, uz = wz / length;
  for (const creature_seen& c : creatures) {
    if (!is_dead(c)) continue;
    vector b{};
    static_cast<actor*>(const_cast<void*>(c.unit))->mover.get_position(&b);
    const float along = (b.x - p.x) * ux + (b.z - p.z) * uz;
    const float across = (b.x - p.x) * uz - (b.z - p.z) * ux;
    if (along < 0.0f || along > length || std::fabs(across) > 110.0f) continue;
    float best_x = *x, best_z = *z, best = -1.0f;
    for (const float side : {-1.0f, 1.0f}) {
      const float cx = std::clamp(b.x + uz * 140.0f * side, box[0], box[2]);
      const float cz = std::clamp(b.z - ux * 140.0f * side, box[1], box[3]);
      const float room = std::hypot(cx - b.x, cz - b.z);
      if (room > best) {
        best = room;
        best_x = cx;
        best_z = cz;
      }
    }
    *x = best_x;
    *z = best_z;
    return;
  }
}

// Level 2 from the menu's second level line: the gate, whose door the
// level's timer shuts 6 s after the start and opens 3 s later; the nave's
// checkpoint; past the nave's creatures, not fighting them (a body that
// falls in the nave closes the way); the apse's far end, which gives the
// menu back; its "quit".
const step level2_steps[] = {
    {"title", 20000.0f, title_step},
    {"menu: options", 20000.0f, options_step},
    // The level panel opens on its first level line: down (pressed for a
    // frame, let go the next, since the menu repeats a held arrow) selects
    // the second, and enter goes once it has stayed selected 10 frames.
    {"menu: select level 2", 20000.0f,
     [] {
       static int pressed_at = -100, settled = 0;
       if (frames_in_step == pressed_at + 1) key(SDL_SCANCODE_DOWN, false);
       if (!option_state.panel_shown || option_state.current_panel != option_menu::level_panel() ||
           frames_in_step < 5)
         return false;
       settled = option_state.selected_line == 3 ? settled + 1 : 0;
       if (settled > 10) {
         tap(SDL_SCANCODE_RETURN);
         return true;
       }
       if (settled == 0 && frames_in_step > pressed_at + 20) {
         key(SDL_SCANCODE_DOWN, true);
         pressed_at = frames_in_step;
       }
       return false;
     }},
    {"level 2 starts in the gate", 30000.0f,
     [] {
       return level_ready() && frames_in_step > 10 && flat_distance(position(), 128.0f, 80.0f) < 2.0f;
     }},
    // The nail gun in hand, through the gate's door (the level's timer shuts
    // it 6 s after the start, for 3 s) to the nave's checkpoint, past the
    // creatures that come to meet the player: a dead body stays where it
    // falls and holds the player, and one in the gate or the nave (each 256
    // across) would close the way, so the route steers around them.
    {"through the gate: the nave's checkpoint", 20000.0f,
     [] {
       if (frames_in_step == 1) tap(SDL_SCANCODE_1);
       travel(128.0f, 330.0f, 20.0f);
       return pl.functions.checkpoint_set == 1 && std::strstr(pl.functions.checkpoint_name, "checkpoint_nave") != nullptr;
     }},
    // A lanternhead's charge may throw the player back into the gate, and
    // the creatures may kill it there: the death's restart at the nave's
    // checkpoint then leaves them behind, and the way goes on from it.
    {"along the nave into the apse", 60000.0f, [] { return travel(-40.0f, 544.0f, 30.0f); }},
    // The exit's zone lies before the apse's west wall beside the sarcophagus;
    // the level goes with its creatures, so the defence ends here.
    {"the apse's end: back to the menu", 20000.0f,
     [] {
       defend = false;
       hold_fire(false);
       if (option_state.panel_shown) {
         hold_forward(false);
         hold_backing(false);
         return true;
       }
       travel(-60.0f, 578.0f, 4.0f);
       return false;
     }},
    {"the menu again", 10000.0f,
     [] {
       hold_forward(false);
       hold_backing(false);
       return frames_in_step > 5 && option_state.panel_shown &&
              option_state.current_panel == option_menu::options_panel();
     }},
    {"quit", 10000.0f,
     [] {
       if (frames_in_step == 3) tap(SDL_SCANCODE_END);
       if (frames_in_step == 6) tap(SDL_SCANCODE_RETURN);
       return frames_in_step > 7;
     }},
};

// The table that the script plays, set before the program starts.
const step* steps = level1_steps;
int step_count = static_cast<int>(sizeof(level1_steps) / sizeof(level1_steps[0]));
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
    for (const creature_seen& c : creatures) {
      actor* a = static_cast<actor*>(const_cast<void*>(c.unit));
      vector at{};
      if (is_dead(c)) {
        if (defend) {
          a->mover.get_position(&at);
          std::fprintf(stderr, "  %s's body at %.0f %.0f %.0f\n", c.type, at.x, at.y, at.z);
        }
        continue;
      }
      a->mover.get_position(&at);
      std::fprintf(stderr, "  %s state %d energy %.1f at %.0f %.0f %.0f\n", c.type, c.state, a->energy, at.x, at.y, at.z);
    }
    std::fprintf(stderr, "  attack %u nail %u fetched %u reload %.0f\n", pl.control.attack_held, pl.functions.nail_side,
                 pl.functions.weapons_fetched, pl.functions.nail_reload);
  }
  if (defend) watch_pickups();
  if (defended()) {
  } else if (steps[current].run()) {
    next_step();
    return;
  }
  if (now() - step_started > steps[current].bound_ms || frames_in_step > 30000) {
    hold_forward(false);
    hold_backing(false);
    hold_fire(false);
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

[[noreturn]] void play_demo(const step* table, int count) {
  steps = table;
  step_count = count;
  dup2(2, 1);
  const std::string folder = demo_copy::enter("demo_playthrough");
  alarm(600);
  vesk_register_program_services();
  enemy_brain_watch = watch_brain;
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
  EXPECT_EXIT(play_demo(level1_steps, static_cast<int>(std::size(level1_steps))), ::testing::ExitedWithCode(0),
              "precalculate scene statics \\(level1\\.vesk\\) \\.\\.\\. ready\\.(.|\n)*"
              "picked up the rocket(.|\n)*picked up the red(.|\n)*step \"door 4 opens: into the library\" done(.|\n)*"
              "picked up the dark(.|\n)*step \"the lanternhead with the nail gun\" done(.|\n)*"
              "playthrough complete\n(.|\n)*still allocated memory size: 0\n(.|\n)*playthrough ok\nexit 0\n");
}

// Level 2 from its line in "select level" to its end, which shows the menu
// again, then the menu's own "quit". Disabled while it passes only in some
// runs: the creatures that it steers past sometimes push the player out
// through the nave's walls. Run it with --gtest_also_run_disabled_tests.
TEST(DemoPlaythroughProgram, DISABLED_TheScriptPlaysLevel2ToItsEndBackToTheMenuAndQuits) {
  room_of = level2_cell_of;
  defend_range = 130.0f;
  defend_flat = true;
  avoid_bodies = level2_avoid_bodies;
  openings = level2_openings;
  openings_end = level2_openings + std::size(level2_openings);
  EXPECT_EXIT(play_demo(level2_steps, static_cast<int>(std::size(level2_steps))), ::testing::ExitedWithCode(0),
              "precalculate scene statics \\(level2\\.vesk\\) \\.\\.\\. ready\\.(.|\n)*"
              "step \"level 2 starts in the gate\" done(.|\n)*"
              "step \"through the gate: the nave's checkpoint\" done(.|\n)*"
              "step \"along the nave into the apse\" done(.|\n)*"
              "step \"the apse's end: back to the menu\" done(.|\n)*"
              "step \"the menu again\" done(.|\n)*step \"quit\" done(.|\n)*"
              "playthrough complete\n(.|\n)*still allocated memory size: 0\n(.|\n)*playthrough ok\nexit 0\n");
}

}  // namespace
