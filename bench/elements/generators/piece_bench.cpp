// Ticks of 1000 live generated pieces in a level of 30 rooms (a 6 x 5 grid
// of 100-unit cells whose walls are whole windows): each piece flies at 0.3
// units per ms with a hurt sensor, lives 500 to 1499 ms, and at its end
// starts the next generator, which makes a new piece where it ended, so
// that 1000 stay alive. One iteration is one frame of 100 ms: every piece
// ticks once (its life check, its end, its next generator and the new
// piece's start included), and crosses rooms on the way.
#include <benchmark/benchmark.h>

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
#include "elements/generators/generated_piece.h"
#include "elements/generators/generating_info.h"
#include "physics/gravity.h"
#include "physics/physics_register.h"
#include "render/scene/scene_control.h"
#include "schedule/game_mode.h"
#include "schedule/timed_control.h"
#include "tests/physics/quad_window.h"

namespace {

std::uint32_t bench_now = 0;
std::uint32_t bench_tick() { return bench_now; }

constexpr int columns = 6, rows = 5;
constexpr float cell = 100.0f;

struct grid_level {
  std::vector<room> rooms;
  std::vector<room_window_record*> windows;

  room* at(int i, int j) { return &rooms[std::size_t(j * columns + i)]; }
  void wall(room* a, room* b, vector v0, vector v1, vector v2, vector v3) {
    windows.push_back(physics_test::quad_window(a, b, v0, v1, v2, v3));
  }
  void build() {
    rooms.resize(columns * rows);
    for (room& r : rooms) r.init();
    const float y0 = -100.0f, y1 = 160.0f;
    for (int j = 0; j < rows; ++j)
      for (int i = 0; i < columns; ++i) {
        const float x0 = float(i) * cell, z0 = float(j) * cell;
        if (i + 1 < columns) {
          const float x = x0 + cell;
          wall(at(i, j), at(i + 1, j), {x, y0, z0}, {x, y0, z0 + cell}, {x, y1, z0 + cell}, {x, y1, z0});
        }
        if (j + 1 < rows) {
          const float z = z0 + cell;
          wall(at(i, j), at(i, j + 1), {x0, y0, z}, {x0, y1, z}, {x0 + cell, y1, z}, {x0 + cell, y0, z});
        }
      }
    for (room& r : rooms) r.windows_to_array();
  }
  void destroy() {
    for (room_window_record* w : windows) physics_test::release_quad_window(w);
    for (room& r : rooms) r.release();
  }
};

struct generator_stand_in {
  generating_info info;
  connect_point pieces;
  timer_user_record clock;  // passes the clock's shifts on, as the device does
  connect_point next;  // the next generator: a new piece where one ended
  std::int64_t ended = 0;
};
generator_stand_in* the_generator = nullptr;

std::int32_t quiet_owner(void*, command*) { return 0; }
std::int32_t pieces_handler(connect_point*, command*) { return 0; }
std::int32_t clock_handler(timer_user_record*, command* cmd) {
  if (command_int(cmd, 0) == msg_clock_shifted) the_generator->pieces.send(cmd);
  return 0;
}

// A piece that ends sends msg_generate_at: the new piece starts there,
// moved back into the grid when it left it.
std::int32_t next_handler(connect_point*, command* cmd) {
  if (command_int(cmd, 0) != msg_generate_at) return 0;
  generator_stand_in* g = the_generator;
  ++g->ended;
  place at{vector{command_float(cmd, 1), 30.0f, command_float(cmd, 3)}, command_ptr<room>(cmd, 4)};
  const float x_max = columns * cell - 1.0f, z_max = rows * cell - 1.0f;
  if (at.position.x < 1.0f || at.position.x > x_max || at.position.z < 1.0f || at.position.z > z_max)
    at.position = vector{at.position.x < 1.0f ? 50.0f : at.position.x > x_max ? x_max - 49.0f : at.position.x, 30.0f,
                         at.position.z < 1.0f ? 50.0f : at.position.z > z_max ? z_max - 49.0f : at.position.z};
  g->info.set_start_place(&at);
  generate_piece(&g->pieces, &g->info);
  return 0;
}

void pieces_in_30_rooms(benchmark::State& state) {
  configuration.set_defaults();
  memory_system_init();
  bench_now = 0;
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

  auto* g = new generator_stand_in;
  the_generator = g;
  g->info.owner = owner_callback{nullptr, &quiet_owner};
  g->info.construct();
  g->pieces.init(&pieces_handler);
  g->clock.construct(&clock_handler);
  g->next.init(&next_handler);
  g->info.set_start_speed(0.3f, 0.0f);
  g->info.set_working_time(500.0f, 1000.0f);
  g->info.set_hurt(1.0f, 3, 1, "hurt 1");
  g->info.next_point.connect(&g->next);
  g->info.life_flags |= generating_life::next_set;
  // Vertical speeds stay small: a piece in the grid keeps crossing rooms.
  constexpr int count = 1000;
  std::mt19937 rng(1802);
  std::uniform_real_distribution<float> unit(0.0f, 1.0f);
  // Made over the first 100 ms (a thousand at one moment would pass the
  // same-moment limit).
  for (int k = 0; k < count; ++k) {
    event_control.event_time = 0.1f * float(k);
    const int i = int(rng() % columns), j = int(rng() % rows);
    const place where{vector{(float(i) + 0.1f + 0.8f * unit(rng)) * cell, 30.0f,
                             (float(j) + 0.1f + 0.8f * unit(rng)) * cell},
                      level.at(i, j)};
    g->info.set_start_place(&where);
    generate_piece(&g->pieces, &g->info);
  }
  for (int f = 0; f < 30; ++f) {
    bench_now += 100;
    timed_control.step();
    event_control.step();
  }
  const std::int64_t ended_before = g->ended;
  for (auto _ : state) {
    bench_now += 100;
    timed_control.step();
    event_control.step();
  }
  const double ticks = double(state.iterations()) * count;
  state.SetItemsProcessed(std::int64_t(ticks));
  state.counters["ns_per_piece_tick"] =
      benchmark::Counter(ticks, benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
  state.counters["ends_per_frame"] = double(g->ended - ended_before) / double(state.iterations());

  command gone[1] = {command_word(std::int32_t{msg_generator_gone})};
  g->pieces.send(gone);
  g->pieces.disconnect_all();
  g->clock.destroy();
  g->info.destruct();
  delete g;
  level.destroy();
  global_scratch_arena.release();
  gravity.release();
  schedule_stop();
  scene_control.release();
  memory_system_exit();
  global_stopwatch.tick = &monotonic_ticks;
}

}  // namespace

BENCHMARK(pieces_in_30_rooms)->Unit(benchmark::kMicrosecond);
