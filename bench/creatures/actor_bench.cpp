// 64 actors walking and colliding in a level of 30 rooms (a 6 x 5 grid of
// 100-unit cells joined by whole-wall windows, each with a floor and its
// room excluder). Each actor has both spheres, the five sensors and the
// gravity; its owner steers it in 477 and turns it back at the grid's
// edges. One iteration is one 60 fps frame (16.7 ms) of game ticks; "standing"
// counts the actors on a floor at the end.
#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdint>
#include <random>
#include <vector>

#include "core/active_control.h"
#include "core/configuration.h"
#include "core/memory.h"
#include "core/memory_simple.h"
#include "core/messages.h"
#include "core/stopwatch.h"
#include "creatures/actor/actor.h"
#include "physics/gravity.h"
#include "physics/physics_register.h"
#include "physics/room_excluder.h"
#include "render/scene/scene_control.h"
#include "render/scene/scene_frame.h"
#include "schedule/game_mode.h"
#include "schedule/timed_control.h"
#include "tests/physics/box_piece.h"
#include "tests/physics/quad_window.h"

namespace {

std::uint32_t bench_micros = 0;
std::uint32_t bench_tick() { return bench_micros / 1000; }

constexpr int columns = 6, rows = 5;
constexpr float cell = 100.0f;
constexpr int actor_count = 64;

struct grid_level {
  std::vector<room> rooms;
  std::vector<room_window_record*> windows;
  std::vector<room_excluder*> floors;

  room* at(int i, int j) { return &rooms[std::size_t(j * columns + i)]; }
  void build() {
    rooms.resize(columns * rows);
    for (room& r : rooms) r.init();
    const float y0 = -100.0f, y1 = 160.0f;
    for (int j = 0; j < rows; ++j)
      for (int i = 0; i < columns; ++i) {
        const float x0 = float(i) * cell, z0 = float(j) * cell;
        if (i + 1 < columns) {
          const float x = x0 + cell;
          windows.push_back(physics_test::quad_window(at(i, j), at(i + 1, j), {x, y0, z0}, {x, y0, z0 + cell},
                                                      {x, y1, z0 + cell}, {x, y1, z0}));
        }
        if (j + 1 < rows) {
          const float z = z0 + cell;
          windows.push_back(physics_test::quad_window(at(i, j), at(i, j + 1), {x0, y0, z}, {x0, y1, z},
                                                      {x0 + cell, y1, z}, {x0 + cell, y0, z}));
        }
        at(i, j)->add_piece(physics_test::box_piece({x0, -4.0f, z0}, {x0 + cell, 0.0f, z0 + cell}));
      }
    for (room& r : rooms) {
      r.windows_to_array();
      r.pieces_to_array();
      room_excluder* x = room_excluder::create();
      x->set_room(&r);
      x->do_room_modell_list();
      floors.push_back(x);
    }
  }
  void destroy() {
    for (room_excluder* x : floors) global_active_control.destroy_element(x);
    for (room_window_record* w : windows) physics_test::release_quad_window(w);
    for (room& r : rooms) r.release();
  }
};

struct walker {
  actor body;
  vector heading;  // world units per ms

  // Steers in 477: walks along the heading, turned back at the grid's edges.
  static std::int32_t owner(void* self, command* cmd) {
    auto* w = static_cast<walker*>(self);
    if (command_int(cmd, 0) != msg_actor_step) return 0;
    vector p{};
    w->body.mover.get_position(&p);
    if ((p.x < 40.0f && w->heading.x < 0.0f) || (p.x > columns * cell - 40.0f && w->heading.x > 0.0f))
      w->heading.x = -w->heading.x;
    if ((p.z < 40.0f && w->heading.z < 0.0f) || (p.z > rows * cell - 40.0f && w->heading.z > 0.0f))
      w->heading.z = -w->heading.z;
    const vector wanted{w->heading.x, 0.0f, w->heading.z};
    w->body.set_speed_target(&wanted);
    return 0;
  }
};

void actors_walking_in_30_rooms(benchmark::State& state) {
  configuration.set_defaults();
  memory_system_init();
  bench_micros = 0;
  global_stopwatch.tick = &bench_tick;
  global_stopwatch.start();
  scene_control.init();
  physics_register();
  schedule_start();
  gravity.init();
  global_scratch_arena.build();
  grid_level level;
  level.build();
  std::vector<walker> walkers(actor_count);
  std::mt19937 rng(1802);
  std::uniform_real_distribution<float> unit(0.0f, 1.0f);
  int placed = 0;
  for (walker& w : walkers) {
    event_control.event_time = 0.7f * float(placed++);
    w.body.owner = owner_callback{&w, &walker::owner};
    w.body.construct();
    w.body.notify_step = 1;
    w.body.notify_floor = 1;
    w.body.add_sensed_selector(9);  // "enemy_weapon"
    w.body.add_own_selector(6);     // "player"
    const vector limit{0.3f, 1.0f, 0.3f}, accel{0.002f, 0.0f, 0.002f};
    w.body.set_speed_maximum(&limit);
    w.body.set_acceleration(&accel);
    w.body.set_bottom_sphere_radius(10.0f);
    w.body.set_top_sphere_radius(8.0f);
    w.body.set_top_sphere_height(30.0f);
    w.body.set_head_height(35.0f);
    const float angle = unit(rng) * 6.2831853f;
    w.heading = vector{0.15f * std::cos(angle), 0.0f, 0.15f * std::sin(angle)};
    // Two or three to a cell, 25 apart: no two start inside each other.
    const int n = placed - 1, c = n % (columns * rows), slot = n / (columns * rows);
    const int i = c % columns, j = c / columns;
    const place where{vector{(float(i) + 0.25f + 0.25f * float(slot)) * cell, 12.0f + 30.0f * unit(rng),
                             (float(j) + 0.5f) * cell},
                      level.at(i, j)};
    w.body.set_position(&where);
  }
  // Two seconds to land and spread the ticks over the frame.
  for (int f = 0; f < 120; ++f) {
    bench_micros += 16667;
    timed_control.step();
    event_control.step();
  }
  for (auto _ : state) {
    bench_micros += 16667;
    timed_control.step();
    event_control.step();
  }
  int standing = 0;
  for (walker& w : walkers) standing += w.body.on_floor == 1;
  state.counters["standing"] = double(standing);
  for (walker& w : walkers) w.body.destruct();
  level.destroy();
  global_scratch_arena.release();
  gravity.release();
  schedule_stop();
  scene_control.release();
  memory_system_exit();
  global_stopwatch.tick = &monotonic_ticks;
}

}  // namespace

BENCHMARK(actors_walking_in_30_rooms)->Unit(benchmark::kMicrosecond);
