// The one main of the platform benchmarks.
#include <benchmark/benchmark.h>

BENCHMARK_MAIN();
