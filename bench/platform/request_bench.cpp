// The round trip of one registered message: a synchronous send from another
// thread, served by the window thread's message loop through the main
// window's procedure. The benchmarks run on a thread of their own; the
// program's first thread is the window thread and runs the loop.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <chrono>
#include <thread>

#include "platform/host/window.h"
#include "platform/main_window.h"
#include "platform/output_dialog.h"
#include "platform/system_environment.h"

namespace {

std::uint32_t unknown_message = 0;

// A registered message that the window procedure does not serve itself: the
// cost of the request queue and the dispatch alone.
void send_round_trip(benchmark::State& state) {
  for (auto _ : state) {
    benchmark::DoNotOptimize(host_send_message(main_window.window, unknown_message, 1, 2));
  }
}
BENCHMARK(send_round_trip)->Unit(benchmark::kMicrosecond)->Repetitions(9)->ReportAggregatesOnly(true)->MinTime(0.2);

// One of the twenty: "openglclose" (answers 0 in the window thread).
void send_registered_row(benchmark::State& state) {
  for (auto _ : state) benchmark::DoNotOptimize(main_window.send_openglclose());
}
BENCHMARK(send_registered_row)->Unit(benchmark::kMicrosecond)->Repetitions(9)->ReportAggregatesOnly(true)->MinTime(0.2);

// A send after the window thread has gone back to sleep (2 ms idle): the
// cost of waking it and being woken.
void send_after_idle(benchmark::State& state) {
  for (auto _ : state) {
    std::this_thread::sleep_for(std::chrono::milliseconds(2));
    auto start = std::chrono::steady_clock::now();
    benchmark::DoNotOptimize(host_send_message(main_window.window, unknown_message, 1, 2));
    auto end = std::chrono::steady_clock::now();
    state.SetIterationTime(std::chrono::duration<double>(end - start).count());
  }
}
BENCHMARK(send_after_idle)->Unit(benchmark::kMicrosecond)->UseManualTime()->Iterations(300)->Repetitions(5)->ReportAggregatesOnly(true);

// The same send on the window thread itself: a direct call.
void send_on_window_thread(benchmark::State& state) {
  for (auto _ : state) {
    host_call_on_window_thread(
        [](void*) {
          for (int i = 0; i < 1000; ++i) benchmark::DoNotOptimize(host_send_message(main_window.window, unknown_message, 1, 2));
        },
        nullptr);
  }
  state.SetItemsProcessed(state.iterations() * 1000);
}
BENCHMARK(send_on_window_thread)->Unit(benchmark::kMicrosecond);

}  // namespace

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  system_environment_install_hooks();
  dialogbox__create();
  main_window.create(640, 480, 0, 0);
  unknown_message = host_register_window_message("benchmark round trip");
  std::thread runner([] {
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    main_window.send_breakmainloop();
  });
  system_environment_message_loop();
  runner.join();
  host_window_shutdown();
  return 0;
}
