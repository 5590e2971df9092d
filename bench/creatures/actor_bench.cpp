// 64 actors walking and colliding in a level of 30 rooms (a 6 x 5 grid of
// 100-unit cells joined by whole-wall windows, each with a floor and its
// room excluder). Each actor has both spheres, the five sensors and the
// gravity; its owner steers it in 477 and turns it back at the grid's
// edges. One iteration is one 60 fps frame (16.7 ms) of game ticks; "standing"
// counts the actors on a floor at the end.
#include <benchmark/benchmark.h>

#include <random>
#include <vector>

#include "bench/creatures/walkers.h"
#include "bench/physics/bench_world.h"

namespace {

constexpr int actor_count = 64;

void actors_walking_in_30_rooms(benchmark::State& state) {
  bench_world::scope world;
  bench_world::room_grid level;
  level.build(true);
  std::vector<bench_walkers::walker> walkers(actor_count);
  std::mt19937 rng(1802);
  std::uniform_real_distribution<float> unit(0.0f, 1.0f);
  for (int n = 0; n < actor_count; ++n) walkers[std::size_t(n)].start(n, level, rng, unit);
  // Two seconds to land and spread the ticks over the frame.
  world.frames(120, 16667);
  for (auto _ : state) world.frame(16667);
  int standing = 0;
  for (bench_walkers::walker& w : walkers) standing += w.body.on_floor == 1;
  state.counters["standing"] = double(standing);
  for (bench_walkers::walker& w : walkers) w.body.destruct();
  level.destroy();
}

}  // namespace

BENCHMARK(actors_walking_in_30_rooms)->Unit(benchmark::kMicrosecond);
