// The demo game played by a script, in the whole program on a copy of the
// demo folder: the title, the menu, the first level from the hall (the
// rocket sphere at the lift, a whole cycle of the lift, the red energy in the
// entry, the corridor, the stair's trigger that opens door 4, the library's
// dark gallon, the lanternhead shot down with the nail gun), then esc back to
// the menu and its own "quit". The whole game goes on from the library for
// the other upgrades, the pool's water, a creature of every type with the
// nail gun and the thrower's rockets, a ride on the lift, the lamp room's
// exit into level 2, and level 2 to its end and the menu's quit; another
// route plays level 2 alone from the menu. A state machine runs once
// a frame from the game thread: it steers the player (the body turned toward
// the next point, "forward" held), aims and fires, and waits for states.
// Game time goes by frames (frame_clock.h), so every run and every build
// takes the same course. Every step has its own bound in game time and in
// frames, so a stuck step ends the run with a report that names it; nothing
// waits for wall-clock time. VESK_PLAYTHROUGH_TRACE=1 adds the player's and
// the creatures' places every 20 frames; every frame of play in which the
// player's head or view moved or turned must show a new picture; VESK_PLAYTHROUGH_LOG=file sends the
// run's lines to the file instead (to read a run that passes: the test then
// fails, missing them).
#include <gtest/gtest.h>

#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <initializer_list>
#include <iterator>
#include <string>
#include <utility>
#include <vector>

#include "platform/screen.h"
#include "platform/screen_records.h"
#include "render/engine.h"
#include "render/scene/room.h"
#include "creatures/enemies/enemy_types.h"
#include "elements/world/mover_element.h"
#include "player/player.h"
#include "release/program_services.h"
#include "schedule/event_control.h"
#include "schedule/timed_control.h"
#include "shell/game_system.h"
#include "shell/menu/option.h"
#include "shell/menu/option_menu.h"
#include "tests/platform/platform_test_support.h"
#include "tests/player/whole_program/demo_copy.h"
#include "tests/player/whole_program/frame_clock.h"
#include "tests/player/whole_program/game_script.h"
#include "tests/test_temp.h"

namespace {

player& pl = global_player;

using game_script::level_ready;
using game_script::now;
using game_script::position;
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
bool watching_brains = true;  // off once level 1 is left: its creatures go with it
void watch_brain(const void* c, std::int32_t state) {
  if (!watching_brains) return;
  for (creature_seen& s : creatures)
    if (s.unit == c) {
      const bool was_dead = is_dead(s);
      s.state = state;
      if (!was_dead && is_dead(s)) std::fprintf(stderr, "killed the %s\n", s.type);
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
void key(SDL_Scancode code, bool down) { frame_clock::key(code, down); }
void tap(SDL_Scancode code) {
  key(code, true);
  key(code, false);
}
// A weapon key is read as held, not as pressed: it goes down for a frame
// (let go at the start of the next).
SDL_Scancode held_a_frame = SDL_SCANCODE_UNKNOWN;
void press_a_frame(SDL_Scancode code) {
  if (held_a_frame != SDL_SCANCODE_UNKNOWN) return;
  key(code, true);
  held_a_frame = code;
}
void let_go_of_the_frame_key() {
  if (held_a_frame == SDL_SCANCODE_UNKNOWN) return;
  key(held_a_frame, false);
  held_a_frame = SDL_SCANCODE_UNKNOWN;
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
bool no_way_round = false;  // the hook found no way: bodies cut the room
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
  // (-1: outside the rooms, where a body pushed through a wall ends)
  if (!(x >= 0.0f && x < 1280.0f && z >= -192.0f && z < 960.0f)) return -1;
  const int col = static_cast<int>(std::floor(x / 320.0f)), row = static_cast<int>(std::floor(z / 320.0f));
  if (row < 0) return col == 1 ? annex : col == 3 ? pool_deep : -1;
  return row * 4 + col;
}
struct opening {
  int a, b;
  float x, z;    // the window's middle
  float dx, dz;  // from a toward b
  float open_ms = 0.0f;  // a door's time open once it opens (0: always open)
};
const opening level1_openings[] = {
    {0, 1, 320, 160, 1, 0},   {2, 3, 960, 160, 1, 0},   {4, 5, 320, 480, 1, 0},  {5, 6, 640, 480, 1, 0},
    {6, 7, 960, 480, 1, 0},   {9, 10, 640, 800, 1, 0},  {10, 11, 960, 800, 1, 0}, {0, 4, 160, 320, 0, 1},
    {1, 5, 480, 320, 0, 1},   {2, 6, 800, 320, 0, 1},   {3, 7, 1120, 320, 0, 1}, {4, 8, 160, 640, 0, 1},
    {5, 9, 480, 640, 0, 1},   {1, annex, 480, 0, 0, -1}, {3, pool_deep, 1120, 0, 0, -1},
    // The doors that logic opens and shuts, for a way round a dead body:
    // door 1 (4 s open, 4 s shut), door 3 with the lamp room's lamps (2 s,
    // 2 s), door 2 with the count of door 1's openings (8 s, 8 s).
    {1, 2, 640, 160, 1, 0, 4000.0f}, {6, 10, 800, 640, 0, 1, 2000.0f}, {7, 11, 1120, 640, 0, 1, 8000.0f},
};
// The doors' windows as the room that the player stands in shows them, and
// when each was seen to open (only an opening seen as it came counts). A
// door is set out through only early in its open time (and kept to while
// the player is in its way through), so that it does not shut on the body;
// a way through a door costs as much as three open windows.
struct door_seen {
  const opening* o;
  float opened_at;
  int seen_frame;
  bool open;
};
std::vector<door_seen> doors_seen;
int door_frame = 0;
void watch_doors(const opening* begin, const opening* end) {
  ++door_frame;
  place own{};
  pl.body.mover.get_place(&own);
  if (own.in_room == nullptr) return;
  for (std::uint32_t i = 0; i < own.in_room->window_count; ++i) {
    const room_window_record* w = own.in_room->windows[i];
    for (const opening* o = begin; o != end; ++o) {
      if (o->open_ms == 0.0f || std::hypot(w->centre()->x - o->x, w->centre()->z - o->z) > 20.0f) continue;
      door_seen* d = nullptr;
      for (door_seen& known : doors_seen)
        if (known.o == o) d = &known;
      if (d == nullptr) {
        doors_seen.push_back({o, -1e9f, 0, false});
        d = &doors_seen.back();
      }
      const bool open = (w->flags & room_window_record::closed) == 0;
      if (open && !d->open) d->opened_at = d->seen_frame == door_frame - 1 ? now() : -1e9f;
      d->open = open;
      d->seen_frame = door_frame;
    }
  }
}
bool door_usable(const opening& o, bool crossing) {
  if (o.open_ms == 0.0f) return true;
  for (const door_seen& d : doors_seen)
    if (d.o == &o)
      return d.seen_frame == door_frame && d.open && (crossing || now() - d.opened_at < o.open_ms * 0.35f);
  return false;
}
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
// Where the dead bodies lie: the creatures' own, or, once level 1 has gone
// with its creatures, where they lay last.
struct dead_body {
  vector at;
  float radius;  // its bottom sphere's
};
std::vector<dead_body> bodies_kept;
bool bodies_frozen = false;
std::vector<dead_body> dead_bodies() {
  if (bodies_frozen) return bodies_kept;
  std::vector<dead_body> out;
  for (const creature_seen& c : creatures) {
    if (!is_dead(c)) continue;
    actor* a = static_cast<actor*>(const_cast<void*>(c.unit));
    vector b{};
    a->mover.get_position(&b);
    out.push_back({b, a->bottom_radius});
  }
  return out;
}
// A window that a dead body lies in or before (it holds the player).
bool body_in(const opening& o) {
  for (const dead_body& b : dead_bodies()) {
    if (flat_distance(b.at, o.x, o.z) < 100.0f) return true;
  }
  return false;
}
// Openings that bodies cut the player's room from, for 20 s each (the
// way goes round by others meanwhile).
struct cut_opening {
  const opening* o;
  float until;
};
std::vector<cut_opening> cut_openings;
bool cut_off(const opening& o) {
  for (const cut_opening& c : cut_openings)
    if (c.o == &o && now() < c.until) return true;
  return false;
}
// The longer route takes the doors and goes round dead bodies; the short
// one keeps to the open windows, whatever lies in them.
bool doors_and_bodies = false;
const opening* first_opening(int from, int to, float* sign, bool round_bodies = true) {
  round_bodies = round_bodies && doors_and_bodies;
  if (from < 0 || to < 0 || from == to) return nullptr;
  int cost[14], previous[14];
  const opening* through[14];
  bool done[14];
  for (int i = 0; i < 14; ++i) cost[i] = 1 << 20, previous[i] = -1, through[i] = nullptr, done[i] = false;
  cost[from] = 0;
  for (;;) {
    int r = -1;
    for (int i = 0; i < 14; ++i)
      if (!done[i] && cost[i] < (1 << 20) && (r < 0 || cost[i] < cost[r])) r = i;
    if (r < 0 || r == to) break;
    done[r] = true;
    for (const opening* o_at = openings; o_at != openings_end; ++o_at) {
      const opening& o = *o_at;
      const int n = o.a == r ? o.b : o.b == r ? o.a : -1;
      if (n < 0 || (o.open_ms != 0.0f && !doors_and_bodies) || (round_bodies && (body_in(o) || cut_off(o)))) continue;
      const int c = cost[r] + (o.open_ms == 0.0f ? 1 : 3);
      if (c >= cost[n]) continue;
      cost[n] = c;
      previous[n] = r;
      through[n] = &o;
    }
  }
  // (no way round the bodies: the way through them, to push past)
  if (through[to] == nullptr) return round_bodies ? first_opening(from, to, sign, false) : nullptr;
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

// One frame of the way to (x, z) of level 1 through the windows: to a
// point before the next window, straight through it, then on.
bool travel(float x, float z, float within = 24.0f) {
  const vector p = position();
  float sign = 1.0f, gx = x, gz = z;
  const opening* o = first_opening(room_of(p.x, p.z), room_of(x, z), &sign);
  if (o != nullptr) {
    const float dx = o->dx * sign, dz = o->dz * sign;
    // The distance from the line through the window's middle along its way.
    const float side = std::fabs((p.x - o->x) * dz - (p.z - o->z) * dx);
    const float along = (p.x - o->x) * dx + (p.z - o->z) * dz;
    // (the annex's bench leaves 40 before the hall's wall)
    const float before = o->b == annex ? -40.0f : -70.0f;
    if (!door_usable(*o, side < 30.0f && along > before + 15.0f)) {
      // Before a door that is shut (or soon to shut): wait at the point
      // before it, its way through kept clear.
      if (go_to(o->x + dx * before, o->z + dz * before, 12.0f)) hold_forward(false);
      return false;
    }
    const float ahead = side < 30.0f ? 75.0f : before;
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
  if (no_way_round && !cut_off(*o)) {
    std::fprintf(stderr, "bodies cut the way to the window at %.0f %.0f\n", o->x, o->z);
    cut_openings.push_back({o, now() + 20000.0f});
  }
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
int hits_taken = 0;  // falls of energy by more than the drain (a creature's hurt)
bool counting_hits = false;  // from the library on (the lift may press the player before)
int rockets_fired = 0;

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
  // Through the open windows: a creature's charge may have thrown the body
  // into another room than the way's.
  if (travel(p->first, p->second, 24.0f)) ++waypoint;
  return waypoint == static_cast<int>(points.size());
}

// While on, the player's energy is put back to 100 whenever it falls below
// 50 (the player's own hurt protection sets its vulnerability every tick).
bool keep_alive = false;


// The creatures hunt the player: while `defend` is on, a living creature in
// the player's room within 500 is aimed at and fired on, and the step waits
// meanwhile. Off while a level ends, since its creatures go with it.
bool defend = false;
float defend_range = 500.0f;
bool defend_flat = false;  // the range across only, whatever the height
bool defend_near = false;  // creatures within 260 in the next rooms too
bool choose_weapons = false;  // the rockets for the longtailson while there are any
bool tour = false;            // on the way to the upgrades
bool let_bite_first = false;  // a small one bites once before it is fired on
// The weapon for the creature fired on: the thrower's rockets (key 3) for
// the longtailson, which takes ten nails, the nail gun (key 1) otherwise.
void choose_weapon(const creature_seen& c) {
  if (!choose_weapons || pl.functions.weapon_turning != 0) return;
  // A rocket's blast throws the body: only while it stands clear of the
  // walls (a body thrown against a wall may go through it).
  vector at{};
  static_cast<actor*>(const_cast<void*>(c.unit))->mover.get_position(&at);
  const float in_x = std::fmod(at.x + 3200.0f, 320.0f), in_z = std::fmod(at.z + 3200.0f, 320.0f);
  const bool clear = in_x > 80.0f && in_x < 240.0f && in_z > 80.0f && in_z < 240.0f;
  const bool rockets = std::strcmp(c.type, "longtailson") == 0 && pl.functions.rocket_count > 0 && clear;
  if (rockets && (pl.functions.nail_side == 1 || pl.functions.thrower_mode != 1)) press_a_frame(SDL_SCANCODE_3);
  if (!rockets && pl.functions.nail_side == 0) press_a_frame(SDL_SCANCODE_1);
}
// Within reach of an upgrade still to be taken (a body that falls there
// holds the player off it).
bool over_upgrade(const vector& at) {
  for (const upgrade_place& u : upgrades)
    if (!u.taken && flat_distance(at, u.x, u.z) < 100.0f) return true;
  return false;
}
bool defended() {
  if (!defend) return false;
  place own{};
  pl.body.mover.get_place(&own);
  const vector p = position();
  // The nearest of those in reach is fired on.
  creature_seen* target = nullptr;
  float target_range = 0.0f;
  vector target_aim{};
  for (creature_seen& c : creatures) {
    if (is_dead(c) || now() < c.ignored_until) continue;
    actor* a = static_cast<actor*>(const_cast<void*>(c.unit));
    place at{};
    a->mover.get_place(&at);
    vector aim{};
    a->mover.position_at(&aim, event_control.target_time);
    const float range = std::hypot(std::hypot(aim.x - p.x, aim.z - p.z), defend_flat ? 0.0f : aim.y - p.y);
    // (one that attacks through a window from the next room is fired on too)
    const bool in_reach = (at.in_room == own.in_room && range <= defend_range) || (defend_near && range <= 260.0f);
    // On the way to the upgrades none, unless the player runs low; in the
    // fight a small one is let bite (5) once, so that the route takes damage.
    const bool let_bite = let_bite_first && hits_taken == 0 && now() - step_started < 30000.0f;
    const bool let_be = (tour && pl.body.energy >= 50.0f) ||
                        (let_bite && std::strcmp(c.type, "longtailson") != 0 && pl.body.energy >= 80.0f);
    // (one shot down falls where it is: not over an upgrade still there)
    if (!in_reach || let_be || (doors_and_bodies && over_upgrade(aim) && pl.body.energy >= 40.0f) ||
        (target != nullptr && range >= target_range)) {
      c.aimed_since = 0.0f;
      continue;
    }
    if (target != nullptr) target->aimed_since = 0.0f;
    target = &c;
    target_range = range;
    target_aim = aim;
  }
  if (target == nullptr) {
    hold_fire(false);
    return false;
  }
  creature_seen& c = *target;
  const float energy = static_cast<actor*>(const_cast<void*>(c.unit))->energy;
  if (c.aimed_since == 0.0f || energy < c.energy_then) {
    c.aimed_since = now();
    c.energy_then = energy;
  } else if (now() - c.aimed_since > 3000.0f) {
    // 3 s of fire without a hit: out of the line of fire; let it be for 5 s.
    c.aimed_since = 0.0f;
    c.ignored_until = now() + 5000.0f;
    hold_fire(false);
    return false;
  }
  hold_forward(false);
  hold_backing(false);
  look_at(target_aim);
  choose_weapon(c);
  hold_fire(true);
  return true;
}

// Goes after the living creature of `type` through level 1's open windows
// (the defence fires once it is near) until its brain is in its dead state.
const char* hunting = nullptr;  // the creature type of the step's hunt
bool hunt(const char* type) {
  hunting = type;
  if (killed(type)) return true;
  actor* c = living(type);
  if (c == nullptr) return false;
  vector at{};
  c->mover.get_position(&at);
  if (room_of(at.x, at.z) < 0) {
    // Not to be reached: the step runs out of its time and names it.
    static const actor* told = nullptr;
    if (told != c) std::fprintf(stderr, "the %s is outside the rooms at %.0f %.0f %.0f\n", type, at.x, at.y, at.z);
    told = c;
    hold_forward(false);
    return false;
  }
  travel(at.x, at.z, 200.0f);
  return false;
}

// The title and the menu's first panel, the same for every level.
bool title_step() { return game_script::menu_step(0, frames_in_step); }
bool options_step() { return game_script::menu_step(1, frames_in_step); }

// Level 1 from the title to the library's dark gallon.
const step level1_start[] = {
    {"title", 20000.0f, title_step},
    {"menu: options", 20000.0f, options_step},
    {"menu: select level", 20000.0f, [] { return game_script::menu_step(2, frames_in_step); }},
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
    // (Straight through it: the way through the open windows goes round by
    // the court.)
    {"door 4 opens: into the library", 10000.0f, [] { return go_to(400.0f, 800.0f, 24.0f); }},
    {"the dark gallon", 15000.0f,
     [] {
       counting_hits = true;
       watch_pickups();
       return walk({{600.0f, 690.0f}}) && fetch("dark");
     }},
};
const step level1_lanternhead[] = {
    // The lanternhead of the library with the nail gun: the player goes
    // after it and fires on the nearest creature that comes near (the others
    // come hunting the player too). It roams through doors that open and
    // shut on their own, so the hunt may take a while.
    {"the lanternhead with the nail gun", 90000.0f,
     [] {
       defend = defend_near = true;
       if (!hunt("lanternhead")) return false;
       // (the defence would hold off the menu's steps while a creature is near)
       defend = defend_near = false;
       hold_fire(false);
       return true;
     }},
};
// The other upgrades, the water, and a creature of every type.
const step level1_upgrades_and_creatures[] = {
    // The creatures come hunting the player from their rooms meanwhile; they
    // are let be until the upgrades are all taken, since a dead body stays
    // where it falls and holds the player (one on an upgrade or in a window
    // would close the way), while the player's energy is 50 or more.
    {"through the court: the flame gallon in the vault", 30000.0f,
     [] {
       defend = defend_near = choose_weapons = tour = true;
       return fetch("flame");
     }},
    {"the yellow energy in the gallery", 20000.0f,
     [] {
       watch_pickups();
       return fetch("yellow");
     }},
    // The pool's water zone tells the player "water" on the way in (from
    // the gallery) and "normal" on the way out (into the machine room).
    {"across the pool's water", 30000.0f,
     [] {
       static int phase = 0;
       if (frames_in_step == 1) phase = 0;
       const bool in_water = pl.control.movement_in_force == &pl.control.movement_water;
       if (phase == 0 && in_water) {
         std::fprintf(stderr, "in the water at %.0f %.0f\n", position().x, position().z);
         phase = 1;
       }
       if (phase == 1 && travel(1120.0f, 160.0f, 40.0f)) phase = 2;
       if (phase == 2 && pl.control.movement_in_force == &pl.control.movement_normal) {
         std::fprintf(stderr, "out of the water at %.0f %.0f\n", position().x, position().z);
         hold_forward(false);
         return true;
       }
       if (phase == 0) travel(1120.0f, 160.0f, 40.0f);
       if (phase == 2) travel(1120.0f, 440.0f, 30.0f);
       return false;
     }},
    {"the green energy in the machine room", 20000.0f,
     [] {
       watch_pickups();
       return fetch("green");
     }},
    // A creature of every type (the lanternhead from the library, the
    // longtail from the shrine, the szunyog from the vault, the longtailson
    // from the machine room), those that fell on the way and the nearest one
    // left of each type: the player goes after it and fires on any that
    // comes near, with the nail gun, and the thrower's rockets for the
    // longtailson. A small one is let bite once first (the route takes damage).
    {"a creature of every type", 120000.0f,
     [] {
       tour = false;
       let_bite_first = true;
       const vector p = position();
       const char* nearest = nullptr;
       float best = 1e9f;
       for (const char* type : {"lanternhead", "longtail", "szunyog", "longtailson"}) {
         if (killed(type)) continue;
         actor* c = living(type);
         if (c == nullptr) continue;
         vector at{};
         c->mover.get_position(&at);
         if (flat_distance(p, at.x, at.z) < best) best = flat_distance(p, at.x, at.z), nearest = type;
       }
       if (nearest != nullptr) {
         hunt(nearest);
         return false;
       }
       hold_forward(false);
       if (!(killed("lanternhead") && killed("longtail") && killed("szunyog") && killed("longtailson"))) return false;
       std::fprintf(stderr,
                    "killed a lanternhead, a longtail, a szunyog and a longtailson; hits taken: %d, "
                    "rockets fired: %d\n",
                    hits_taken, rockets_fired);
       if (pl.functions.nail_side == 0 && pl.functions.weapon_turning == 0) press_a_frame(SDL_SCANCODE_1);
       return true;
     }},
};
// Back to the annex, once the creatures are dead (the lanternhead pins a
// body on the deck and stops the lift): from beside the deck at the hall's
// side onto it as soon as it is down again (it stays down 1 s of its 8),
// and a whole ride up and down.
float deck_top() {
  static mover_element* lift = nullptr;
  if (lift == nullptr) lift = demo_copy::find_lift();
  if (lift == nullptr) return 0.0f;
  vector v{};
  lift->body.position_at(&v, event_control.target_time);
  return v.y;
}
const step level1_lift[] = {
    {"the lift carries the player up and back down", 60000.0f,
     [] {
       static int phase = 0;
       static float lowest = 0.0f, highest = 0.0f, deck_high = 0.0f, body_low = 0.0f, body_high = 0.0f;
       if (frames_in_step == 1) phase = 0, lowest = 1e9f, highest = -1e9f;
       const float deck = deck_top();
       lowest = std::min(lowest, deck);
       highest = std::max(highest, deck);
       const vector p = position();
       switch (phase) {
         case 0:  // beside the deck (clear of it as it goes by), for a whole cycle of it
           if (travel(560.0f, -30.0f, 10.0f)) phase = 1, highest = deck;
           return false;
         case 1:  // it came down: onto it
           if (highest - lowest > 100.0f && deck - lowest < 1.0f) phase = 2;
           return false;
         case 2:
           if (!go_to(566.0f, -118.0f, 8.0f)) return false;
           body_low = body_high = p.y;
           deck_high = deck;
           phase = 3;
           return false;
         case 3:  // up with it, until it goes down again
           body_high = std::max(body_high, p.y);
           deck_high = std::max(deck_high, deck);
           if (deck_high - lowest < 100.0f || deck > deck_high - 5.0f) return false;
           std::fprintf(stderr, "the lift carried the player up %.0f (the deck %.0f) at %.0f %.0f\n",
                        body_high - body_low, deck_high - lowest, p.x, p.z);
           phase = 4;
           return false;
         default:  // and down again
           if (deck - lowest > 1.0f || std::fabs(p.y - body_low) > 2.0f) return false;
           std::fprintf(stderr, "and down again at %.0f %.0f\n", p.x, p.z);
           return true;
       }
     }},
};
// Level 1's exit and level 2 ready in its gate.
const step level1_exit[] = {
    // On to the lamp room (through the shrine, or a door round a dead body)
    // and its east part: the exit's zone, which loads level 2. The creatures
    // left are fired on as they come near until level 1 goes with them.
    {"the lamp room's exit: level 2 starts in the gate", 60000.0f,
     [] {
       static bool left = false;
       if (frames_in_step == 1) left = false;
       if (!left && flat_distance(position(), 128.0f, 80.0f) < 30.0f) left = true;
       if (!left) {
         if (travel(1200.0f, 760.0f, 10.0f)) hold_forward(false);
         return false;
       }
       hold_forward(false);
       hold_backing(false);
       return level_ready() && frames_in_step > 10 && flat_distance(position(), 128.0f, 80.0f) < 2.0f;
     }},
};
// Back to the menu and its "quit".
const step level1_end[] = {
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
// The route that a test plays: the tables one after another.
std::vector<step> route_of(std::initializer_list<std::pair<const step*, std::size_t>> parts) {
  std::vector<step> out;
  for (const auto& part : parts) out.insert(out.end(), part.first, part.first + part.second);
  return out;
}
template <std::size_t n>
std::pair<const step*, std::size_t> part(const step (&table)[n]) {
  return {table, n};
}
// The way to (x, z) inside the player's room round the dead bodies: a
// search over a grid of 10 x 10 cells of the room's box (where the bottom
// sphere's centre can be; each room's box less its radius), a cell free when
// the player's sphere stands clear of every body's; the point to make for is
// the farthest cell of the way that the body sees in a straight line. Where
// no way is free with room to spare, a tighter one; where none is, straight
// on (to push past), and the way through the rooms leaves the window it
// made for a while.
constexpr float player_radius = 60.0f;
// The level's furniture that stands in a body's way, as boxes across
// (x0, z0, x1, z1): level 1's pillars, well, blocks, shelves, table, altar,
// lamp posts and crate.
struct flat_box {
  float x0, z0, x1, z1;
};
const flat_box level1_furniture[] = {
    {332, 332, 356, 356},   {604, 332, 628, 356},   {332, 604, 356, 628},    {604, 604, 628, 628},
    {460, 460, 500, 500},   {650, 330, 730, 390},   {870, 570, 950, 630},    {970, 330, 1030, 390},
    {1210, 330, 1270, 410}, {340, 930, 460, 950},   {500, 930, 620, 950},    {360, 860, 440, 920},
    {760, 880, 840, 920},   {660, 660, 690, 690},   {910, 660, 940, 690},    {1010, 720, 1026, 736},
    {1214, 864, 1230, 880}, {1100, 900, 1160, 940},
};
const flat_box* furniture = nullptr;
const flat_box* furniture_end = nullptr;
bool clear_of_bodies(const std::vector<dead_body>& bodies, float x, float z, float spare) {
  for (const dead_body& b : bodies)
    if (std::hypot(x - b.at.x, z - b.at.z) < player_radius + b.radius + spare) return false;
  for (const flat_box* f = furniture; f != furniture_end; ++f)
    if (std::hypot(x - std::clamp(x, f->x0, f->x1), z - std::clamp(z, f->z0, f->z1)) < player_radius + 2.0f) return false;
  return true;
}
// (from 30 on: the body may stand nearer a body than the spare room)
bool clear_line(const std::vector<dead_body>& bodies, float x0, float z0, float x1, float z1, float spare) {
  const float length = std::hypot(x1 - x0, z1 - z0);
  const int samples = static_cast<int>(length / 5.0f) + 1;
  for (int i = 0; i <= samples; ++i) {
    const float t = static_cast<float>(i) / static_cast<float>(samples);
    if (t * length < 30.0f && length > 30.0f) continue;
    if (!clear_of_bodies(bodies, x0 + (x1 - x0) * t, z0 + (z1 - z0) * t, spare)) return false;
  }
  return true;
}
void avoid_bodies_within(const float* box, const vector& p, float* x, float* z) {
  no_way_round = false;
  const std::vector<dead_body> bodies = dead_bodies();
  if (bodies.empty()) return;
  const float tx = std::clamp(*x, box[0], box[2]), tz = std::clamp(*z, box[1], box[3]);
  if (clear_line(bodies, p.x, p.z, tx, tz, 5.0f)) return;
  constexpr float cell = 10.0f;
  const int w = static_cast<int>((box[2] - box[0]) / cell) + 1, h = static_cast<int>((box[3] - box[1]) / cell) + 1;
  auto index = [&](float px, float pz) {
    const int i = std::clamp(static_cast<int>(std::lround((px - box[0]) / cell)), 0, w - 1);
    const int j = std::clamp(static_cast<int>(std::lround((pz - box[1]) / cell)), 0, h - 1);
    return j * w + i;
  };
  auto cx = [&](int k) { return box[0] + static_cast<float>(k % w) * cell; };
  auto cz = [&](int k) { return box[1] + static_cast<float>(k / w) * cell; };
  const int from = index(p.x, p.z), to = index(tx, tz);
  no_way_round = true;
  for (const float spare : {15.0f, 5.0f}) {
    std::vector<int> previous(static_cast<std::size_t>(w * h), -2);
    std::vector<int> queue{from};
    previous[static_cast<std::size_t>(from)] = -1;
    for (std::size_t q = 0; q < queue.size() && previous[static_cast<std::size_t>(to)] == -2; ++q) {
      const int k = queue[q];
      for (const int d : {-1, 1, -w, w, -w - 1, -w + 1, w - 1, w + 1}) {
        const int n = k + d;
        if (n < 0 || n >= w * h || std::abs(n % w - k % w) > 1 || previous[static_cast<std::size_t>(n)] != -2) continue;
        if (!clear_of_bodies(bodies, cx(n), cz(n), spare)) continue;
        previous[static_cast<std::size_t>(n)] = k;
        queue.push_back(n);
      }
    }
    if (previous[static_cast<std::size_t>(to)] == -2) continue;
    no_way_round = false;
    std::vector<int> way;
    for (int k = to; k != -1; k = previous[static_cast<std::size_t>(k)]) way.push_back(k);
    // (way runs from the target back to the player's cell)
    for (const int k : way)
      if (k == to ? clear_line(bodies, p.x, p.z, tx, tz, spare) : clear_line(bodies, p.x, p.z, cx(k), cz(k), spare)) {
        if (k != to) *x = cx(k), *z = cz(k);
        return;
      }
    // (the body itself stands too near a body: the way's next cell)
    const int next = way.size() >= 2 ? way[way.size() - 2] : to;
    *x = cx(next);
    *z = cz(next);
    return;
  }
}

void level2_avoid_bodies(const vector& p, float* x, float* z) {
  static const float boxes[3][4] = {{-68, 60, 196, 196}, {60, 316, 196, 708}, {-132, 508, -60, 580}};
  avoid_bodies_within(boxes[level2_cell_of(p.x, p.z)], p, x, z);
}
// Level 1's rooms: a grid room's box, the annex's and the deep pool's.
void level1_avoid_bodies(const vector& p, float* x, float* z) {
  const int cell = cell_of(p.x, p.z);
  if (cell < 0) return;
  float box[4] = {0, 0, 0, 0};
  if (cell == annex) {
    const float b[4] = {380, -132, 580, -60};
    std::copy(b, b + 4, box);
  } else if (cell == pool_deep) {
    const float b[4] = {1020, -100, 1220, -60};
    std::copy(b, b + 4, box);
  } else {
    const float x0 = static_cast<float>(cell % 4) * 320.0f, z0 = static_cast<float>(cell / 4) * 320.0f;
    const float b[4] = {x0 + 60, z0 + 60, x0 + 260, z0 + 260};
    std::copy(b, b + 4, box);
  }
  avoid_bodies_within(box, p, x, z);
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
    // The level's way is what this route plays: the creatures of the gate
    // and the nave may hunt and shove the player but not kill it (level 1's
    // route takes damage; a death over and over in the gate's corner, each
    // restart at the nave's checkpoint shoved back there, outlasted the
    // step's bound now and then).
    {"level 2 starts in the gate", 30000.0f,
     [] {
       if (!(level_ready() && frames_in_step > 10 && flat_distance(position(), 128.0f, 80.0f) < 2.0f)) return false;
       keep_alive = true;
       return true;
     }},
    // The nail gun in hand, through the gate's door (the level's timer shuts
    // it 6 s after the start, for 3 s) to the nave's checkpoint, past the
    // creatures that come to meet the player: a dead body stays where it
    // falls and holds the player, and one in the gate or the nave (each 256
    // across) would close the way, so the route steers around them.
    {"through the gate: the nave's checkpoint", 20000.0f,
     [] {
       if (frames_in_step == 1) press_a_frame(SDL_SCANCODE_1);
       travel(128.0f, 330.0f, 20.0f);
       return pl.functions.checkpoint_set == 1 && std::strstr(pl.functions.checkpoint_name, "checkpoint_nave") != nullptr;
     }},
    // A lanternhead's charge may throw the player back into the gate; the
    // way goes on from there.
    // (The exit's zone beside the sarcophagus may take a body that makes
    // for the point the long way round: the menu then ends the step too.)
    {"along the nave into the apse", 90000.0f,
     [] { return travel(-40.0f, 544.0f, 30.0f) || option_state.panel_shown; }},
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

// Level 2's rooms and openings, and the way through it as its own route
// takes it (past the creatures, not fighting them; kept alive).
void play_level2() {
  room_of = level2_cell_of;
  defend_range = 130.0f;
  defend_flat = true;
  avoid_bodies = level2_avoid_bodies;
  openings = level2_openings;
  openings_end = level2_openings + std::size(level2_openings);
  furniture = furniture_end = nullptr;
  doors_and_bodies = false;
}
// Level 2 after level 1's exit: its creatures' brains are watched from now
// on (level 1's went with it), and its way from the gate on.
const step level2_after_level1[] = {
    {"on into level 2", 1000.0f,
     [] {
       play_level2();
       defend = defend_near = choose_weapons = tour = let_bite_first = counting_hits = false;
       creatures.clear();
       bodies_kept.clear();
       bodies_frozen = false;
       watching_brains = true;
       return true;
     }},
};
constexpr std::size_t level2_gate_step = 3;        // "level 2 starts in the gate"
constexpr std::size_t level2_checkpoint_step = 4;  // "through the gate: the nave's checkpoint"

// A death after the nave's checkpoint: the script takes the player's
// energy; the death fades out, the scene goes to the checkpoint's chunk and
// the player walks again at its place with fresh energy, in the level loaded
// anew (the old level's creatures are gone: none of them is kept). The way
// goes on from there.
bool death_expected = false;
const step level2_death_step = {
    "a death in the nave: the restart at the checkpoint", 30000.0f, [] {
      static int phase = 0;
      static float died_at = 0.0f;
      switch (phase) {
        case 0:
          hold_forward(false);
          hold_backing(false);
          hold_fire(false);
          keep_alive = false;
          death_expected = true;
          watching_brains = false;
          creatures.clear();
          bodies_kept.clear();
          pl.body.add_energy(-pl.body.energy);
          if (pl.functions.mode != player_mode::death) return false;
          died_at = now();
          phase = 1;
          return false;
        case 1:
          if (pl.functions.mode == player_mode::death) return false;
          std::fprintf(stderr, "the death's fade took %.0f ms\n", now() - died_at);
          phase = 2;
          return false;
        default:
          if (!level_ready() || frames_in_step < 5) return false;
          death_expected = false;
          keep_alive = true;
          watching_brains = true;
          return true;
      }
    }};

// The table that the script plays, set before the program starts.
const step* steps = level1_start;
int step_count = static_cast<int>(std::size(level1_start));
int current = 0;

void report_step(const char* what) {
  const vector p = position();
  std::fprintf(stderr, "step \"%s\" %s at %.0f ms: position %.0f %.0f %.0f energy %.1f flame %.0f rockets %d dark %d\n",
               steps[current].name, what, now() - step_started, p.x, p.y, p.z, pl.body.energy,
               pl.functions.flame_fuel, pl.functions.rocket_count, pl.functions.dark_count);
}

// Under X, a picture of the window at the end of each step, in the folder
// that VESK_PLAYTHROUGH_PICTURES names.
void step_picture() {
  const char* folder = std::getenv("VESK_PLAYTHROUGH_PICTURES");
  if (folder == nullptr) return;
  std::error_code ignored;
  std::filesystem::create_directories(folder, ignored);
  std::string name;
  for (const char* c = steps[current].name; *c != '\0'; ++c)
    if (std::isalnum(static_cast<unsigned char>(*c)) || name.empty() || name.back() != '_')
      name += std::isalnum(static_cast<unsigned char>(*c)) ? *c : '_';
  char number[8];
  std::snprintf(number, sizeof number, "%02d_", current);
  frame_clock::picture(std::string(folder) + "/playthrough_" + number + name + ".png");
}

void next_step() {
  report_step("done");
  step_picture();
  ++current;
  hunting = nullptr;
  waypoint = 0;
  frames_in_step = 0;
  step_started = now();
  mark = now();
}

// Where the creatures are (those that a step hunts, as its brain last told).
void report_creatures() {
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
    std::fprintf(stderr, "  %s state %d energy %.1f at %.0f %.0f %.0f%s\n", c.type, c.state, a->energy, at.x, at.y, at.z,
                 now() < c.ignored_until ? " (let be a while)" : "");
  }
}

// The quit at the end: End selects "quit", Return "yes".
int quit_phase = 0;

// A hash of the engine's screen (every third row, every seventh byte).
std::uint64_t picture() {
  engine_screen s{};
  engine__get_defined_screen(&s);
  if (s.pixels == nullptr) return 0;
  std::uint64_t h = 1469598103934665603ull;
  for (std::int32_t y = 0; y < s.height; y += 3)
    for (std::int32_t x = 0; x < s.width * s.bytes_per_pixel; x += 7)
      h = (h ^ s.pixels[y * s.bytes_per_row + x]) * 1099511628211ull;
  return h;
}

// Frames of play, in full light, in which the player's head or the view
// moved or turned since the frame before; those among them that show the
// picture of the frame before were not drawn, or not from the player's camera.
int frames_in_motion = 0, repeated_in_motion = 0;
bool moved(const placement& now, const placement& before) {
  const vector by{now.position.x - before.position.x, now.position.y - before.position.y,
                  now.position.z - before.position.z};
  return vector::length(&by) > 0.5f || vector::dot(&now.axis_z, &before.axis_z) < 0.99999f;
}
void watch_pictures() {
  static placement head{}, view{};
  static std::uint64_t last_picture = 0;
  static bool have_last = false;
  if (pl.playing != 1 || pl.camera.device.ambient[0] != 0.0f) {
    have_last = false;
    return;
  }
  const std::uint64_t shown = picture();
  if (have_last && (moved(pl.body.head_world, head) || moved(pl.camera.device.where, view))) {
    ++frames_in_motion;
    if (shown == last_picture) ++repeated_in_motion;
  }
  head = pl.body.head_world;
  view = pl.camera.device.where;
  last_picture = shown;
  have_last = true;
}

void script() {
  watch_pictures();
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
  let_go_of_the_frame_key();
  // Level 1's creatures go with it when its exit loads level 2 (fewer are
  // alive than were seen, whatever level 2's own told meanwhile): from then
  // on only the places of its dead bodies, as they were last, are kept.
  if (watching_brains && room_of == cell_of && static_cast<std::int32_t>(creatures.size()) > enemy_creatures_alive) {
    watching_brains = false;
    bodies_frozen = true;
    creatures.clear();
    defend = false;
    hold_fire(false);
  }
  if (!bodies_frozen) bodies_kept = dead_bodies();
  if (std::getenv("VESK_PLAYTHROUGH_TRACE") != nullptr && frames_in_step % 20 == 0) {
    report_step("trace");
    std::fprintf(stderr, "ready %d mode %u playing %u floor %u fwd %u mouse %.2f\n", level_ready(),
                 pl.functions.mode, pl.playing, pl.body.on_floor, pl.control.forward_held, pl.control.mouse_step_accumulator);
    report_creatures();
    std::fprintf(stderr, "  attack %u nail %u fetched %u reload %.0f\n", pl.control.attack_held, pl.functions.nail_side,
                 pl.functions.weapons_fetched, pl.functions.nail_reload);
  }
  if (defend) watch_pickups();
  if (room_of == cell_of) watch_doors(openings, openings_end);
  // A hit from a creature takes 5 or 20 at once (the slow drain a little a
  // frame); a player that dies starts the level again, which the route does
  // not play.
  static float energy_before = 0.0f;
  if (watching_brains && counting_hits && pl.playing == 1 && energy_before - pl.body.energy > 2.0f) {
    std::fprintf(stderr, "took damage: %.1f to %.1f\n", energy_before, pl.body.energy);
    ++hits_taken;
  }
  energy_before = pl.body.energy;
  static std::int32_t rockets_before = 0;
  if (pl.functions.rocket_count < rockets_before) rockets_fired += rockets_before - pl.functions.rocket_count;
  rockets_before = pl.functions.rocket_count;
  if (keep_alive && pl.playing == 1 && pl.body.energy < 50.0f) pl.body.energy = 100.0f;
  if (pl.playing == 1 && pl.body.energy <= 0.0f && !death_expected && failure.empty()) {
    report_step("the player died");
    failure = std::string(steps[current].name) + " (the player died)";
    current = step_count;
    quit_phase = 1;
    game_system.set_quit();
    return;
  }
  // A hunt's step ends once its creature is dead, whatever the defence
  // fires on meanwhile (it keeps the step from running while one is near).
  if (hunting != nullptr && killed(hunting) && steps[current].run()) {
    next_step();
    return;
  }
  if (defended()) {
  } else if (steps[current].run()) {
    next_step();
    return;
  }
  // (The frame bound catches a clock that stands still; fast frames may
  // take a step's whole bound in game time.)
  const float frame_bound = std::max(30000.0f, steps[current].bound_ms);
  if (now() - step_started > steps[current].bound_ms || frames_in_step > frame_bound) {
    hold_forward(false);
    hold_backing(false);
    hold_fire(false);
    report_step("got stuck");
    report_creatures();
    failure = steps[current].name;
    current = step_count;
    quit_phase = 1;
    game_system.set_quit();
  }
}

[[noreturn]] void play_demo(const step* table, int count) {
  steps = table;
  step_count = count;
  dup2(2, 1);
  if (const char* log = std::getenv("VESK_PLAYTHROUGH_LOG")) {
    FILE* f = std::fopen(log, "w");
    if (f == nullptr) _exit(3);
    dup2(fileno(f), 2);
    dup2(2, 1);
  }
  const std::string folder = demo_copy::enter("demo_playthrough");
  alarm(600);
  vesk_register_program_services();
  enemy_brain_watch = watch_brain;
  // (game time goes by frames, so a run takes the same course in any build)
  frame_clock::play_frames(script);
  const int code = vesk_main();
  std::fflush(stdout);
  std::fprintf(stderr, "\npictures: %d frames of play with the camera moving, %d repeated", frames_in_motion,
               repeated_in_motion);
  std::fprintf(stderr, "\n%s\nexit %d\n", failure.empty() ? "playthrough ok" : ("stuck: " + failure).c_str(), code);
  std::fflush(nullptr);
  const std::string remove = "rm -rf '" + folder + "'";
  if (std::system(remove.c_str()) != 0) _exit(3);
  _exit(code);
}

// The run's last lines: no repeated picture in the frames (a pattern of
// their count) in which the camera moved, and the exit code.
#define RUN_END_MOVING(frames) \
  "pictures: " frames " frames of play with the camera moving, 0 repeated\nplaythrough ok\nexit 0\n"
#define RUN_END RUN_END_MOVING("[1-9][0-9]*")
// The route's lines from the title to the library's dark gallon.
// (a step's line with the player's place, energy and ammunition at its end)
#define DONE(name, state) "step \"" name "\" done at [0-9]+ ms: position [-0-9]+ [-0-9]+ [-0-9]+ " state
#define LEVEL1_START_LINES                                                                          \
  "precalculate scene statics \\(level1\\.vesk\\) \\.\\.\\. ready\\.(.|\n)*"                              \
  "picked up the rocket(.|\n)*" DONE("to the lift: the rocket sphere", "energy [0-9.]+ flame 0 rockets 5 dark 0") \
  "(.|\n)*step \"the lift rises and comes down\" done(.|\n)*"                                           \
  "picked up the red(.|\n)*" DONE("to the entry: the red energy", "energy 1[2-9][0-9]\\.[0-9] ")            \
  "(.|\n)*step \"door 4 opens: into the library\" done(.|\n)*picked up the dark(.|\n)*"                   \
  DONE("the dark gallon", "energy [0-9.]+ flame 0 rockets 5 dark 5") "(.|\n)*"
// Level 2 from its gate to the end.
#define LEVEL2_LINES                                                                  \
  "step \"level 2 starts in the gate\" done(.|\n)*"                                      \
  "step \"through the gate: the nave's checkpoint\" done(.|\n)*"                         \
  "step \"along the nave into the apse\" done(.|\n)*"                                    \
  "step \"the apse's end: back to the menu\" done(.|\n)*"                                \
  "step \"the menu again\" done(.|\n)*step \"quit\" done(.|\n)*"                          \
  "playthrough complete\n(.|\n)*still allocated memory size: 0\n(.|\n)*"

TEST(DemoPlaythroughProgram, TheScriptPlaysTheRouteFromTheTitleBackToTheMenuAndQuits) {
  const std::vector<step> route = route_of({part(level1_start), part(level1_lanternhead), part(level1_end)});
  EXPECT_EXIT(play_demo(route.data(), static_cast<int>(route.size())), ::testing::ExitedWithCode(0),
              LEVEL1_START_LINES "killed the lanternhead(.|\n)*step \"the lanternhead with the nail gun\" done(.|\n)*"
              "playthrough complete\n(.|\n)*still allocated memory size: 0\n(.|\n)*" RUN_END);
}

// The whole game: the route on from the library for the flame gallon, the
// yellow energy, across the pool's water, the green energy, a creature of
// every type and the lift, then the exit, level 2 to its end, the menu and
// its quit.
TEST(DemoPlaythroughProgram, TheScriptPlaysBothLevelsWithEveryUpgradeAndACreatureOfEveryType) {
  avoid_bodies = level1_avoid_bodies;
  furniture = level1_furniture;
  furniture_end = level1_furniture + std::size(level1_furniture);
  doors_and_bodies = true;
  std::vector<step> route = route_of({part(level1_start), part(level1_upgrades_and_creatures), part(level1_lift),
                                      part(level1_exit), part(level2_after_level1)});
  route.insert(route.end(), level2_steps + level2_gate_step, level2_steps + std::size(level2_steps));
  EXPECT_EXIT(play_demo(route.data(), static_cast<int>(route.size())), ::testing::ExitedWithCode(0),
              LEVEL1_START_LINES
              "picked up the flame(.|\n)*"
              DONE("through the court: the flame gallon in the vault", "energy [0-9.]+ flame 20 rockets 5 dark 5")
              "(.|\n)*picked up the yellow(.|\n)*"
              "in the water at(.|\n)*out of the water at(.|\n)*step \"across the pool's water\" done(.|\n)*"
              "picked up the green(.|\n)*"
              "killed a lanternhead, a longtail, a szunyog and a longtailson; hits taken: [1-9][0-9]*, "
              "rockets fired: [1-9][0-9]*(.|\n)*"
              DONE("a creature of every type", "energy [0-9.]+ flame [0-9]+ rockets [0-4] dark [0-9]+") "(.|\n)*"
              "the lift carried the player up 1[12][0-9] \\(the deck 1[12][0-9]\\)(.|\n)*and down again(.|\n)*"
              "precalculate scene statics \\(level2\\.vesk\\) \\.\\.\\. ready\\.(.|\n)*"
              "step \"the lamp room's exit: level 2 starts in the gate\" done at [0-9]+ ms: position 128 60 80 "
              "(.|\n)*" LEVEL2_LINES RUN_END_MOVING("[1-9][0-9]{3,}"));
}

// Level 2 from its line in "select level" to its end, which shows the menu
// again, then the menu's own "quit"; the player cannot be killed there.
TEST(DemoPlaythroughProgram, TheScriptPlaysLevel2ToItsEndBackToTheMenuAndQuits) {
  play_level2();
  EXPECT_EXIT(play_demo(level2_steps, static_cast<int>(std::size(level2_steps))), ::testing::ExitedWithCode(0),
              "precalculate scene statics \\(level2\\.vesk\\) \\.\\.\\. ready\\.(.|\n)*" LEVEL2_LINES RUN_END);
}

// Level 2 with a death after the nave's checkpoint: the fade's stages, then
// the player walks again at the checkpoint's place (128 61 300, looking
// along the nave) with the start's energy, and the way goes on to the end.
TEST(DemoPlaythroughProgram, ADeathAfterTheNavesCheckpointRestartsThereAndTheWayGoesOn) {
  play_level2();
  std::vector<step> route(level2_steps, level2_steps + level2_checkpoint_step + 1);
  route.push_back(level2_death_step);
  route.insert(route.end(), level2_steps + level2_checkpoint_step + 1, level2_steps + std::size(level2_steps));
  EXPECT_EXIT(play_demo(route.data(), static_cast<int>(route.size())), ::testing::ExitedWithCode(0),
              "step \"through the gate: the nave's checkpoint\" done(.|\n)*"
              "load new scene \\(level2\\.vesk\\)(.|\n)*the death's fade took 6[0-3][0-9][0-9] ms\n(.|\n)*"
              "step \"a death in the nave: the restart at the checkpoint\" done at [0-9]+ ms: "
              "position 12[6-9] 6[01] 30[0-3] energy 100\\.[0-9] (.|\n)*"
              "step \"along the nave into the apse\" done(.|\n)*"
              "step \"quit\" done(.|\n)*playthrough complete\n(.|\n)*still allocated memory size: 0\n(.|\n)*" RUN_END);
}

}  // namespace
