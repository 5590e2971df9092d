// Allocate/free pairs of the fixed-size, free-list and stack memories against
// glibc malloc/free of the same sizes. After the run the ratio of each
// manager's time to malloc's is printed.
#include <benchmark/benchmark.h>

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

// Every manager and malloc is asked for this same size, which is what makes their times
// comparable.
constexpr std::int32_t piece = 64;
constexpr int batch = 32;

memory_fix fix;
memory_free free_memory;
memory_simple simple;

// Needs a running memory system, because all three managers are built on global_memory's child
// point. The fixed-size one gets its piece size here, which is why its create() takes no argument.
void build_managers() {
  memory_spec fix_spec = {&global_memory.child_point, piece * 1000, piece * 1000, piece, 8};
  fix.build(&fix_spec);
  memory_spec free_spec = {&global_memory.child_point, 1 << 20, 1 << 20, 16, 8};
  free_memory.build(&free_spec);
  memory_spec simple_spec = {&global_memory.child_point, 1 << 20, 1 << 20, 0, 0};
  simple.build(&simple_spec);
}

void pair_malloc(benchmark::State& state) {
  for (auto _ : state) {
    void* p = std::malloc(piece);
    benchmark::DoNotOptimize(p);
    std::free(p);
  }
}
void pair_memory_fix(benchmark::State& state) {
  for (auto _ : state) {
    void* p = fix.create();
    benchmark::DoNotOptimize(p);
    fix.release(p);
  }
}
void pair_memory_free(benchmark::State& state) {
  for (auto _ : state) {
    void* p = free_memory.create(piece);
    benchmark::DoNotOptimize(p);
    free_memory.release(p);
  }
}
void pair_memory_simple(benchmark::State& state) {
  // The mark is taken once, before the loop. Each rewind returns to that same position, so the
  // stack holds at most one piece however many iterations run.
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
  // One iteration is 32 allocations and 32 frees, so its time compares only with the other batch_
  // functions, not with the pair_ ones.
  void* p[batch];
  for (auto _ : state) {
    for (auto& q : p) q = std::malloc(piece);
    benchmark::DoNotOptimize(p);
    // Pieces are freed in the order they were allocated, not in reverse; the fixed-size and
    // free-list batches do the same.
    for (auto& q : p) std::free(q);
  }
}
void batch_memory_fix(benchmark::State& state) {
  void* p[batch];
  for (auto _ : state) {
    for (auto& q : p) q = fix.create();
    benchmark::DoNotOptimize(p);
    for (auto& q : p) fix.release(q);
  }
}
void batch_memory_free(benchmark::State& state) {
  void* p[batch];
  for (auto _ : state) {
    for (auto& q : p) q = free_memory.create(piece);
    benchmark::DoNotOptimize(p);
    for (auto& q : p) free_memory.release(q);
  }
}
void batch_memory_simple(benchmark::State& state) {
  void* p[batch];
  char* mark;
  simple.get_mark(&mark);
  for (auto _ : state) {
    for (auto& q : p) q = simple.create(piece);
    benchmark::DoNotOptimize(p);
    // A single rewind gives back all 32 pieces, where the other batches make 32 release calls.
    simple.free_to_mark(mark);
  }
}

// The registered function names are also the keys main puts together from "pair" or "batch" and
// the manager's name. Renaming a function silently drops its line from the ratio table.
BENCHMARK(pair_malloc);
BENCHMARK(pair_memory_fix);
BENCHMARK(pair_memory_free);
BENCHMARK(pair_memory_simple);
BENCHMARK(batch_malloc);
BENCHMARK(batch_memory_fix);
BENCHMARK(batch_memory_free);
BENCHMARK(batch_memory_simple);

// Keeps each benchmark's time per iteration for the ratios.
class ratio_reporter : public benchmark::ConsoleReporter {
 public:
  std::map<std::string, double> times;
  void ReportRuns(const std::vector<Run>& runs) override {
    // A later run of the same name replaces the earlier time. The base class is still called
    // below, since it prints the usual table.
    for (const Run& run : runs) times[run.benchmark_name()] = run.GetAdjustedCPUTime();
    ConsoleReporter::ReportRuns(runs);
  }
};

}  // namespace

// The order matters: the memory system starts before the managers that build on it, and they are
// destroyed before it exits.
int main(int argc, char** argv) {
  configuration.set_defaults();
  memory_system_init();
  build_managers();
  benchmark::Initialize(&argc, argv);
  ratio_reporter reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  std::printf("\nmanager time / malloc time (below 1: faster than malloc)\n");
  for (const char* pattern : {"pair", "batch"}) {
    auto base = reporter.times.find(std::string(pattern) + "_malloc");
    // A command-line filter can leave malloc out of the run; without a positive base time there is
    // nothing to divide by, so the whole group is skipped.
    if (base == reporter.times.end() || base->second <= 0) continue;
    for (const char* manager : {"memory_fix", "memory_free", "memory_simple"}) {
      // With pair_memory_fix at 5 ns and pair_malloc at 20 ns the line shows 0.250. Managers that
      // were filtered out are passed over.
      auto it = reporter.times.find(std::string(pattern) + "_" + manager);
      if (it != reporter.times.end())
        std::printf("  %-6s %-14s %.3f\n", pattern, manager, it->second / base->second);
    }
  }
  fix.destroy();
  free_memory.destroy();
  simple.destroy();
  memory_system_exit();
  benchmark::Shutdown();
  return 0;
}
