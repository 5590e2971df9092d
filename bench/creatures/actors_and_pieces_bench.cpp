// The actors' frame together with generated pieces: the 64 walkers of the
// actor benchmark in its 30-room grid (floors, whole-wall windows) and 200
// live generated pieces flying through the same rooms at 0.3 units per ms,
// each with an "enemy_weapon" hurt sphere that the walkers sense ("hurt
// simple 1" on a touch; the walkers' energy does not run out). A piece lives
// 500 to 1499 ms and at its end starts the next one where it ended, so that
// 200 stay alive. One iteration is one 60 fps frame (16.7 ms) of game ticks.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <random>
#include <vector>

#include "bench/creatures/walkers.h"
#include "bench/elements/generators/piece_stand_in.h"
#include "bench/physics/bench_world.h"
#include "core/random.h"
#include "physics/sensor_selectors.h"

namespace {

constexpr int actor_count = 64;
constexpr int piece_count = 200;

void actors_and_pieces_in_30_rooms(benchmark::State& state) {
  bench_world::scope world;
  bench_world::room_grid level;
  level.build(true);
  global_random = random_generator::static_init();
  std::mt19937 rng(1802);
  std::uniform_real_distribution<float> unit(0.0f, 1.0f);

  std::vector<bench_walkers::walker> walkers(actor_count);
  for (int n = 0; n < actor_count; ++n) {
    bench_walkers::walker& w = walkers[std::size_t(n)];
    w.start(n, level, rng, unit);
    w.body.set_max_energy(1.0e6f);
    w.body.set_energy(1.0e6f);
  }

  // At the walkers' height, with "enemy_weapon" hurt spheres they sense.
  bench_pieces::generator_stand_in* g = bench_pieces::start_generator(20.0f);
  std::int32_t category = 0, mask = 0;
  sensor_select_category_and_mask(&category, &mask, 9);  // "enemy_weapon"
  g->info.set_hurt(2.0f, category, static_cast<std::uint32_t>(mask), "hurt simple 1");
  bench_pieces::generate_in_grid(g, level, piece_count, 0.5f, rng, unit);
  // Two seconds to land and spread the ticks over the frame.
  world.frames(120, 16667);
  const std::int64_t ended_before = g->ended;
  for (auto _ : state) world.frame(16667);
  int standing = 0;
  float lost = 0.0f;
  for (bench_walkers::walker& w : walkers) {
    standing += w.body.on_floor == 1;
    lost += 1.0e6f - w.body.energy;
  }
  state.counters["standing"] = double(standing);
  state.counters["piece_ends_per_frame"] = double(g->ended - ended_before) / double(state.iterations());
  state.counters["energy_lost"] = double(lost);

  bench_pieces::stop_generator(g);
  for (bench_walkers::walker& w : walkers) w.body.destruct();
  level.destroy();
}

}  // namespace

BENCHMARK(actors_and_pieces_in_30_rooms)->Unit(benchmark::kMicrosecond);
