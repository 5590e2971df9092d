// Allocate/free pairs of the fixed-size, free-list and stack memories against
// glibc malloc/free of the same sizes. When the run ends, the ratio of each
// manager's time per iteration to malloc's is printed.
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <string>

#include "core/configuration.h"
#include "core/memory.h"
#include "core/memory_fix.h"
#include "core/memory_free.h"
#include "core/memory_simple.h"

namespace {

constexpr std::int32_t piece = 64;
constexpr int batch = 32;

memory_fix fix;
memory_free free_memory;
memory_simple simple;

// The memory system may already run (another benchmark of this program
// starts it); the managers of these benchmarks are built once.
void build_managers() {
  static bool built = false;
  if (built) return;
  built = true;
  if (global_memory.child_point.handler != &memory_global::child) {
    configuration.set_defaults();
    memory_system_init();
  }
  memory_spec fix_spec = {&global_memory.child_point, piece * 1000, piece * 1000, piece, 8};
  fix.build(&fix_spec);
  memory_spec free_spec = {&global_memory.child_point, 1 << 20, 1 << 20, 16, 8};
  free_memory.build(&free_spec);
  memory_spec simple_spec = {&global_memory.child_point, 1 << 20, 1 << 20, 0, 0};
  simple.build(&simple_spec);
}

// Keeps the time per iteration of each benchmark's last (final) run.
struct ratio_table {
  std::map<std::string, double> times;
  ~ratio_table();
} ratios;

struct timed {
  const char* name;
  benchmark::State& state;
  std::chrono::steady_clock::time_point start = std::chrono::steady_clock::now();
  timed(const char* n, benchmark::State& s) : name(n), state(s) {}
  ~timed() {
    const double ns = std::chrono::duration<double, std::nano>(std::chrono::steady_clock::now() - start).count();
    if (state.iterations() > 0) ratios.times[name] = ns / double(state.iterations());
  }
};

ratio_table::~ratio_table() {
  bool header = false;
  for (const char* pattern : {"pair", "batch"}) {
    auto base = times.find(std::string(pattern) + "_malloc");
    if (base == times.end() || base->second <= 0) continue;
    for (const char* manager : {"memory_fix", "memory_free", "memory_simple"}) {
      auto it = times.find(std::string(pattern) + "_" + manager);
      if (it == times.end()) continue;
      if (!header) std::printf("\nmanager time / malloc time (below 1: faster than malloc)\n");
      header = true;
      std::printf("  %-6s %-14s %.3f\n", pattern, manager, it->second / base->second);
    }
  }
}

void pair_malloc(benchmark::State& state) {
  build_managers();
  timed t("pair_malloc", state);
  for (auto _ : state) {
    void* p = std::malloc(piece);
    benchmark::DoNotOptimize(p);
    std::free(p);
  }
}
void pair_memory_fix(benchmark::State& state) {
  build_managers();
  timed t("pair_memory_fix", state);
  for (auto _ : state) {
    void* p = fix.create();
    benchmark::DoNotOptimize(p);
    fix.release(p);
  }
}
void pair_memory_free(benchmark::State& state) {
  build_managers();
  timed t("pair_memory_free", state);
  for (auto _ : state) {
    void* p = free_memory.create(piece);
    benchmark::DoNotOptimize(p);
    free_memory.release(p);
  }
}
void pair_memory_simple(benchmark::State& state) {
  build_managers();
  timed t("pair_memory_simple", state);
  char* mark;
  simple.get_mark(&mark);
  for (auto _ : state) {
    void* p = simple.create(piece);
    benchmark::DoNotOptimize(p);
    simple.free_to_mark(mark);
  }
}

// 32 allocations, then 32 frees (a rewind for the stack memory).
void batch_malloc(benchmark::State& state) {
  build_managers();
  timed t("batch_malloc", state);
  void* p[batch];
  for (auto _ : state) {
    for (auto& q : p) q = std::malloc(piece);
    benchmark::DoNotOptimize(p);
    for (auto& q : p) std::free(q);
  }
}
void batch_memory_fix(benchmark::State& state) {
  build_managers();
  timed t("batch_memory_fix", state);
  void* p[batch];
  for (auto _ : state) {
    for (auto& q : p) q = fix.create();
    benchmark::DoNotOptimize(p);
    for (auto& q : p) fix.release(q);
  }
}
void batch_memory_free(benchmark::State& state) {
  build_managers();
  timed t("batch_memory_free", state);
  void* p[batch];
  for (auto _ : state) {
    for (auto& q : p) q = free_memory.create(piece);
    benchmark::DoNotOptimize(p);
    for (auto& q : p) free_memory.release(q);
  }
}
void batch_memory_simple(benchmark::State& state) {
  build_managers();
  timed t("batch_memory_simple", state);
  void* p[batch];
  char* mark;
  simple.get_mark(&mark);
  for (auto _ : state) {
    for (auto& q : p) q = simple.create(piece);
    benchmark::DoNotOptimize(p);
    simple.free_to_mark(mark);
  }
}

BENCHMARK(pair_malloc);
BENCHMARK(pair_memory_fix);
BENCHMARK(pair_memory_free);
BENCHMARK(pair_memory_simple);
BENCHMARK(batch_malloc);
BENCHMARK(batch_memory_fix);
BENCHMARK(batch_memory_free);
BENCHMARK(batch_memory_simple);

}  // namespace
