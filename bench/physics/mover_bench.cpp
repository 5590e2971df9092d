// Ticks of 1000 movers in a level of 30 rooms (a 6 x 5 grid of 100-unit
// cells whose walls are whole windows), each mover kept inside the grid by
// its owner; with and without a contain mover that follows each body
// through the rooms. One iteration is one frame of 100 ms: every mover
// ticks once, and crosses rooms on the way.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <random>
#include <vector>

#include "core/configuration.h"
#include "core/memory.h"
#include "core/memory_simple.h"
#include "core/messages.h"
#include "core/stopwatch.h"
#include "physics/contain_mover.h"
#include "physics/physics_register.h"
#include "physics/simple_mover.h"
#include "render/scene/scene_control.h"
#include "render/scene/scene_frame.h"
#include "physics/gravity.h"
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
        if (i + 1 < columns) {  // normal -x, into the cell on the low side
          const float x = x0 + cell;
          wall(at(i, j), at(i + 1, j), {x, y0, z0}, {x, y0, z0 + cell}, {x, y1, z0 + cell}, {x, y1, z0});
        }
        if (j + 1 < rows) {  // normal -z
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

struct body {
  simple_mover mover;
  contain_mover presence;
};

// The owner turns a body back at the edges of the grid.
std::int32_t keep_inside(void*, command* cmd) {
  if (command_int(cmd, 0) != msg_force_record) return 0;
  force_record* r = force_record::of(cmd);
  const vector* p = r->position;
  vector* v = r->speed;
  if ((p->x < 5.0f && v->x < 0.0f) || (p->x > columns * cell - 5.0f && v->x > 0.0f)) v->x = -v->x;
  if ((p->z < 5.0f && v->z < 0.0f) || (p->z > rows * cell - 5.0f && v->z > 0.0f)) v->z = -v->z;
  return 0;
}
std::int32_t presence_owner(void*, command*) { return 0; }

void run_movers(benchmark::State& state, bool with_presence) {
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
  constexpr int count = 1000;
  std::vector<body> bodies(count);
  std::mt19937 rng(1802);
  std::uniform_real_distribution<float> unit(0.0f, 1.0f);
  // Placed over the first 100 ms, as a level's movers start at different
  // moments (a thousand at one moment would pass the same-moment limit).
  int placed = 0;
  for (body& b : bodies) {
    event_control.event_time = 0.1f * float(placed++);
    b.mover.owner = owner_callback{nullptr, &keep_inside};
    b.mover.init();
    if (with_presence) {
      b.presence.owner = owner_callback{nullptr, &presence_owner};
      b.presence.init();
      b.presence.radius = 2.0f;
      b.presence.set_group_1();
      b.mover.connect_operator(&b.presence.operator_point);
    }
    const int i = int(rng() % columns), j = int(rng() % rows);
    const place where{vector{(float(i) + 0.1f + 0.8f * unit(rng)) * cell, 30.0f, (float(j) + 0.1f + 0.8f * unit(rng)) * cell},
                      level.at(i, j)};
    b.mover.set_position(&where);
    const vector v{(unit(rng) - 0.5f) * 0.6f, 0.0f, (unit(rng) - 0.5f) * 0.6f};
    b.mover.set_speed(&v);
  }
  // The ticks are spread over the frame.
  for (int f = 0; f < 20; ++f) {
    bench_now += 100;
    timed_control.step();
    event_control.step();
  }
  for (auto _ : state) {
    bench_now += 100;
    timed_control.step();
    event_control.step();
  }
  const double ticks = double(state.iterations()) * count;
  state.SetItemsProcessed(std::int64_t(ticks));
  state.counters["ns_per_mover_tick"] =
      benchmark::Counter(ticks, benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
  for (body& b : bodies) {
    b.mover.release();
    if (with_presence) b.presence.release();
  }
  level.destroy();
  global_scratch_arena.release();
  gravity.release();
  schedule_stop();
  scene_control.release();
  memory_system_exit();
  global_stopwatch.tick = &monotonic_ticks;
}

void movers_in_30_rooms(benchmark::State& state) { run_movers(state, false); }
void movers_with_contain_movers_in_30_rooms(benchmark::State& state) { run_movers(state, true); }

}  // namespace

BENCHMARK(movers_in_30_rooms)->Unit(benchmark::kMicrosecond);
BENCHMARK(movers_with_contain_movers_in_30_rooms)->Unit(benchmark::kMicrosecond);
