// Hot paths of the renderer and the physics: carrying points into the world,
// chaining placements and the swept sphere test, per call.
#include <benchmark/benchmark.h>

#include <random>
#include <vector>

#include "core/placement.h"
#include "core/vector.h"

namespace {

// All inputs are built in tables of this length before timing starts, so random number generation
// stays out of the measured loops.
constexpr int batch = 1024;

// Each iteration makes batch calls: report the time of one.
void per_call(benchmark::State& state) {
  // kIsRate divides the call count by the elapsed time and kInvert takes the reciprocal, giving
  // seconds per call: 1000 iterations in 1.024 s are 1,024,000 calls, or 1 microsecond each.
  state.counters["per_call"] = benchmark::Counter(static_cast<double>(state.iterations()) * batch,
                                                     benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}

// The fixed seed gives the same vectors on every run with the same library, so timings stay
// comparable.
std::vector<vector> random_vectors(unsigned seed, float range) {
  std::mt19937 rng(seed);
  std::uniform_real_distribution<float> coordinate(-range, range);
  std::vector<vector> out(batch);
  // A braced list is evaluated left to right, so x, y and z take successive draws in that order.
  for (vector& v : out) v = vector{coordinate(rng), coordinate(rng), coordinate(rng)};
  return out;
}

// Uses up two seeds, seed for the angles and seed + 1 for the positions; callers keep their own
// seeds clear of both, as with 1 and 3 or 5 and 7.
std::vector<placement> random_placements(unsigned seed) {
  const std::vector<vector> angles = random_vectors(seed, 360.0f);
  const std::vector<vector> positions = random_vectors(seed + 1, 100.0f);
  std::vector<placement> out(batch);
  for (int i = 0; i < batch; ++i) placement::set(&out[i], &positions[i], &angles[i]);
  return out;
}

void BM_to_world(benchmark::State& state) {
  const std::vector<placement> places = random_placements(1);
  const std::vector<vector> points = random_vectors(3, 50.0f);
  vector out;
  for (auto _ : state) {
    for (int i = 0; i < batch; ++i) {
      // The mask cycles through the first 16 placements, so each one carries 64 of the 1024
      // points.
      placement::to_world(&out, &points[i], &places[i & 15]);
      benchmark::DoNotOptimize(out);
    }
  }
  per_call(state);
}
BENCHMARK(BM_to_world);

void BM_array_to_world(benchmark::State& state) {
  const std::vector<placement> places = random_placements(1);
  const std::vector<vector> points = random_vectors(3, 50.0f);
  std::vector<vector> out(batch);
  for (auto _ : state) {
    // One call handles the whole batch with a single placement, so here per_call is the time of
    // one point.
    placement::array_to_world(out.data(), points.data(), batch, &places[0]);
    benchmark::DoNotOptimize(out.data());
    // The pointer has escaped through DoNotOptimize; the clobber then makes the compiler treat the
    // written array as read, so the stores must happen.
    benchmark::ClobberMemory();
  }
  per_call(state);
}
BENCHMARK(BM_array_to_world);

void BM_compose(benchmark::State& state) {
  const std::vector<placement> outer = random_placements(5);
  const std::vector<placement> inner = random_placements(7);
  placement out;
  for (auto _ : state) {
    for (int i = 0; i < batch; ++i) {
      placement::compose(&out, &inner[i], &outer[i]);
      benchmark::DoNotOptimize(out);
    }
  }
  per_call(state);
}
BENCHMARK(BM_compose);

void BM_swept_sphere_test(benchmark::State& state) {
  const std::vector<vector> offsets = random_vectors(11, 6.0f);
  const std::vector<vector> moves = random_vectors(13, 10.0f);
  std::vector<float> radii(batch);
  std::mt19937 rng(17);
  std::uniform_real_distribution<float> radius(0.1f, 3.0f);
  for (float& r : radii) r = radius(rng);
  std::int32_t met = 0;
  for (auto _ : state) {
    // The second radius is taken from the far end of the table, radii[1023] for i = 0. As 1023 is
    // odd, the two indices never meet. Summing the results keeps the calls from being dropped.
    for (int i = 0; i < batch; ++i) met += swept_sphere_test(&radii[i], &offsets[i], &moves[i], &radii[batch - 1 - i]);
    benchmark::DoNotOptimize(met);
  }
  per_call(state);
}
BENCHMARK(BM_swept_sphere_test);

}  // namespace

