// Ticks of 1000 movers in a level of 30 rooms (a 6 x 5 grid of 100-unit
// cells whose walls are whole windows), each mover kept inside the grid by
// its owner; with and without a contain mover that follows each body
// through the rooms. One iteration is one frame of 100 ms: every mover
// ticks once, and crosses rooms on the way.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <random>
#include <vector>

#include "bench/physics/bench_world.h"
#include "core/messages.h"
#include "physics/contain_mover.h"
#include "physics/simple_mover.h"

namespace {

using bench_world::cell;
using bench_world::columns;
using bench_world::rows;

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
  bench_world::scope world;
  bench_world::room_grid level;
  level.build(false);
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
  world.frames(20, 100000);
  for (auto _ : state) world.frame(100000);
  const double ticks = double(state.iterations()) * count;
  state.SetItemsProcessed(std::int64_t(ticks));
  state.counters["ns_per_mover_tick"] =
      benchmark::Counter(ticks, benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
  for (body& b : bodies) {
    b.mover.release();
    if (with_presence) b.presence.release();
  }
  level.destroy();
}

void movers_in_30_rooms(benchmark::State& state) { run_movers(state, false); }
void movers_with_contain_movers_in_30_rooms(benchmark::State& state) { run_movers(state, true); }

}  // namespace

BENCHMARK(movers_in_30_rooms)->Unit(benchmark::kMicrosecond);
BENCHMARK(movers_with_contain_movers_in_30_rooms)->Unit(benchmark::kMicrosecond);
