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

#include "bench/elements/generators/piece_stand_in.h"
#include "bench/physics/bench_world.h"
#include "core/random.h"

namespace {

void pieces_in_30_rooms(benchmark::State& state) {
  bench_world::scope world;
  bench_world::room_grid level;
  level.build(false);
  global_random = random_generator::static_init();

  bench_pieces::generator_stand_in* g = bench_pieces::start_generator(30.0f);
  g->info.set_hurt(1.0f, 3, 1, "hurt 1");
  // Vertical speeds stay small: a piece in the grid keeps crossing rooms.
  constexpr int count = 1000;
  std::mt19937 rng(1802);
  std::uniform_real_distribution<float> unit(0.0f, 1.0f);
  // Made over the first 100 ms.
  bench_pieces::generate_in_grid(g, level, count, 0.1f, rng, unit);
  world.frames(30, 100000);
  const std::int64_t ended_before = g->ended;
  for (auto _ : state) world.frame(100000);
  const double ticks = double(state.iterations()) * count;
  state.SetItemsProcessed(std::int64_t(ticks));
  state.counters["ns_per_piece_tick"] =
      benchmark::Counter(ticks, benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
  state.counters["ends_per_frame"] = double(g->ended - ended_before) / double(state.iterations());

  bench_pieces::stop_generator(g);
  level.destroy();
}

}  // namespace

BENCHMARK(pieces_in_30_rooms)->Unit(benchmark::kMicrosecond);
