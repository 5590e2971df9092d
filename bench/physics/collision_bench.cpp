// One collision question per iteration, through the dispatcher: the first
// touch of two spheres, of a sphere and a box (one part of 6 faces), of
// two turned boxes (12 faces) and of a sphere and a model of 84 boxes (504
// faces). Each runs over 256 seeded random paths, about half of which meet.
#include <benchmark/benchmark.h>

#include <memory>
#include <random>
#include <vector>

#include "core/configuration.h"
#include "core/memory.h"
#include "core/memory_simple.h"
#include "physics/collision/collision_detect.h"
#include "tests/physics/collision_support.h"

namespace {

using namespace collision_test;

struct paths {
  std::vector<movement_record> a, b;
};

// B from 2 to 6 units away towards a point near A, A drifting.
paths random_paths(std::uint32_t seed, double near) {
  std::mt19937 rng(seed);
  std::uniform_real_distribution<double> u(-1.0, 1.0);
  std::normal_distribution<double> g(0.0, 1.0);
  paths p;
  for (int i = 0; i < 256; ++i) {
    const dvec a0{u(rng), u(rng), u(rng)};
    const dvec a1 = a0 + dvec{u(rng), u(rng), u(rng)} * 0.5;
    const dvec b0 = a0 + unit({g(rng), g(rng), g(rng)}) * (near + 2.0 + 2.0 * (u(rng) + 1.0));
    const dvec b1 = a1 + dvec{u(rng), u(rng), u(rng)} * near;
    p.a.push_back(moving_record(to_float(a0), to_float(a1), 0, 10));
    p.b.push_back(moving_record(to_float(b0), to_float(b1), 0, 10));
  }
  return p;
}

struct arena_scope {
  scratch_arena arena{};
  arena_scope() {
    configuration.set_defaults();
    memory_system_init();
    arena.build();
  }
  ~arena_scope() {
    arena.release();
    memory_system_exit();
  }
};

void run(benchmark::State& state, std::uint32_t kind_a, const void* datum_a, std::uint32_t kind_b,
         const void* datum_b, const paths& p, memory_simple* scratch) {
  const collision_setup setup = collision_setup::from_configuration(0.0f, scratch);
  std::size_t i = 0;
  std::int64_t hits = 0;
  for (auto _ : state) {
    collision_result r{&p.a[i], &p.b[i], 0, {}, 0, 0, 0};
    hits += collision_detect(kind_a, datum_a, kind_b, datum_b, &r, &setup);
    benchmark::DoNotOptimize(r);
    i = (i + 1) & 255;
  }
  state.counters["touching"] = benchmark::Counter(double(hits) / double(state.iterations()));
}

void sphere_sphere(benchmark::State& state) {
  arena_scope scope;
  const float ra = 1.0f, rb = 0.5f;
  const paths p = random_paths(1, 1.5);
  run(state, collision_kind::sphere, &ra, collision_kind::sphere, &rb, p, &scope.arena.memory);
}
BENCHMARK(sphere_sphere);

void sphere_box(benchmark::State& state) {
  arena_scope scope;
  std::mt19937 rng(2);
  convex_model box(std::vector<part_spec>{box_part({1.0, 0.7, 0.5}, random_axes(rng), {0, 0, 0})});
  const float r = 0.5f;
  const paths p = random_paths(3, 1.5);
  run(state, collision_kind::model, &box.list, collision_kind::sphere, &r, p, &scope.arena.memory);
}
BENCHMARK(sphere_box);

void box_box(benchmark::State& state) {
  arena_scope scope;
  std::mt19937 rng(4);
  convex_model a(std::vector<part_spec>{box_part({1.0, 0.7, 0.5}, random_axes(rng), {0, 0, 0})});
  convex_model b(std::vector<part_spec>{box_part({0.6, 0.6, 0.8}, random_axes(rng), {0, 0, 0})});
  const paths p = random_paths(5, 1.5);
  run(state, collision_kind::model, &a.list, collision_kind::model, &b.list, p, &scope.arena.memory);
}
BENCHMARK(box_box);

// A floor of 12 x 7 slabs, each a box of 6 faces; the sphere comes down
// onto it near the middle.
void sphere_model_500(benchmark::State& state) {
  arena_scope scope;
  std::vector<part_spec> slabs;
  for (int i = 0; i < 12; ++i)
    for (int j = 0; j < 7; ++j)
      slabs.push_back(box_part({0.5, 0.5, 0.2}, identity_axes(), {i - 5.5, j - 3.0, 0.0}));
  convex_model floor(std::move(slabs));
  const float r = 0.5f;
  const paths p = random_paths(6, 2.0);
  run(state, collision_kind::model, &floor.list, collision_kind::sphere, &r, p, &scope.arena.memory);
}
BENCHMARK(sphere_model_500);

}  // namespace
