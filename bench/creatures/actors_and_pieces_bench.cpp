// The actors' frame together with generated pieces: the 64 walkers of the
// actor benchmark in its 30-room grid (floors, whole-wall windows) and 200
// live generated pieces flying through the same rooms at 0.3 units per ms,
// each with an "enemy_weapon" hurt sphere that the walkers sense ("hurt
// simple 1" on a touch; the walkers' energy does not run out). A piece lives
// 500 to 1499 ms and at its end starts the next one where it ended, so that
// 200 stay alive. One iteration is one 60 fps frame (16.7 ms) of game ticks.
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
#include "core/random.h"
#include "core/stopwatch.h"
#include "creatures/actor/actor.h"
#include "elements/generators/generated_piece.h"
#include "elements/generators/generating_info.h"
#include "physics/gravity.h"
#include "physics/physics_register.h"
#include "physics/room_excluder.h"
#include "physics/sensor_selectors.h"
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
constexpr int piece_count = 200;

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

struct generator_stand_in {
  generating_info info;
  connect_point pieces;
  timer_user_record clock;  // passes the clock's shifts on, as the device does
  connect_point next;       // the next generator: a new piece where one ended
  std::int64_t ended = 0;
};
generator_stand_in* the_generator = nullptr;

std::int32_t quiet_owner(void*, command*) { return 0; }
std::int32_t pieces_handler(connect_point*, command*) { return 0; }
std::int32_t clock_handler(timer_user_record*, command* cmd) {
  if (command_int(cmd, 0) == msg_clock_shifted) the_generator->pieces.send(cmd);
  return 0;
}

// A piece that ends sends msg_generate_at: the new piece starts there, at
// the walkers' height, moved back into the grid when it left it.
std::int32_t next_handler(connect_point*, command* cmd) {
  if (command_int(cmd, 0) != msg_generate_at) return 0;
  generator_stand_in* g = the_generator;
  ++g->ended;
  place at{vector{command_float(cmd, 1), 20.0f, command_float(cmd, 3)}, command_ptr<room>(cmd, 4)};
  const float x_max = columns * cell - 1.0f, z_max = rows * cell - 1.0f;
  if (at.position.x < 1.0f || at.position.x > x_max || at.position.z < 1.0f || at.position.z > z_max)
    at.position = vector{at.position.x < 1.0f ? 50.0f : at.position.x > x_max ? x_max - 49.0f : at.position.x, 20.0f,
                         at.position.z < 1.0f ? 50.0f : at.position.z > z_max ? z_max - 49.0f : at.position.z};
  g->info.set_start_place(&at);
  generate_piece(&g->pieces, &g->info);
  return 0;
}

void actors_and_pieces_in_30_rooms(benchmark::State& state) {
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
  global_random = random_generator::static_init();
  std::mt19937 rng(1802);
  std::uniform_real_distribution<float> unit(0.0f, 1.0f);

  std::vector<walker> walkers(actor_count);
  int placed = 0;
  for (walker& w : walkers) {
    event_control.event_time = 0.7f * float(placed++);
    w.body.owner = owner_callback{&w, &walker::owner};
    w.body.construct();
    w.body.notify_step = 1;
    w.body.notify_floor = 1;
    w.body.add_sensed_selector(9);  // "enemy_weapon": the pieces' hurt spheres
    w.body.add_own_selector(6);     // "player"
    w.body.set_max_energy(1.0e6f);
    w.body.set_energy(1.0e6f);
    const vector limit{0.3f, 1.0f, 0.3f}, accel{0.002f, 0.0f, 0.002f};
    w.body.set_speed_maximum(&limit);
    w.body.set_acceleration(&accel);
    w.body.set_bottom_sphere_radius(10.0f);
    w.body.set_top_sphere_radius(8.0f);
    w.body.set_top_sphere_height(30.0f);
    w.body.set_head_height(35.0f);
    const float angle = unit(rng) * 6.2831853f;
    w.heading = vector{0.15f * std::cos(angle), 0.0f, 0.15f * std::sin(angle)};
    const int n = placed - 1, c = n % (columns * rows), slot = n / (columns * rows);
    const int i = c % columns, j = c / columns;
    const place where{vector{(float(i) + 0.25f + 0.25f * float(slot)) * cell, 12.0f + 30.0f * unit(rng),
                             (float(j) + 0.5f) * cell},
                      level.at(i, j)};
    w.body.set_position(&where);
  }

  auto* g = new generator_stand_in;
  the_generator = g;
  g->info.owner = owner_callback{nullptr, &quiet_owner};
  g->info.construct();
  g->pieces.init(&pieces_handler);
  g->clock.construct(&clock_handler);
  g->next.init(&next_handler);
  g->info.set_start_speed(0.3f, 0.0f);
  g->info.set_working_time(500.0f, 1000.0f);
  std::int32_t category = 0, mask = 0;
  sensor_select_category_and_mask(&category, &mask, 9);  // "enemy_weapon"
  g->info.set_hurt(2.0f, category, static_cast<std::uint32_t>(mask), "hurt simple 1");
  g->info.next_point.connect(&g->next);
  g->info.life_flags |= generating_life::next_set;
  for (int k = 0; k < piece_count; ++k) {
    event_control.event_time = 0.5f * float(k);
    const int i = int(rng() % columns), j = int(rng() % rows);
    const place where{vector{(float(i) + 0.1f + 0.8f * unit(rng)) * cell, 20.0f,
                             (float(j) + 0.1f + 0.8f * unit(rng)) * cell},
                      level.at(i, j)};
    g->info.set_start_place(&where);
    generate_piece(&g->pieces, &g->info);
  }
  // Two seconds to land and spread the ticks over the frame.
  for (int f = 0; f < 120; ++f) {
    bench_micros += 16667;
    timed_control.step();
    event_control.step();
  }
  const std::int64_t ended_before = g->ended;
  for (auto _ : state) {
    bench_micros += 16667;
    timed_control.step();
    event_control.step();
  }
  int standing = 0;
  float lost = 0.0f;
  for (walker& w : walkers) {
    standing += w.body.on_floor == 1;
    lost += 1.0e6f - w.body.energy;
  }
  state.counters["standing"] = double(standing);
  state.counters["piece_ends_per_frame"] = double(g->ended - ended_before) / double(state.iterations());
  state.counters["energy_lost"] = double(lost);

  command gone[1] = {command_word(std::int32_t{msg_generator_gone})};
  g->pieces.send(gone);
  g->pieces.disconnect_all();
  g->clock.destroy();
  g->info.destruct();
  delete g;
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

BENCHMARK(actors_and_pieces_in_30_rooms)->Unit(benchmark::kMicrosecond);
