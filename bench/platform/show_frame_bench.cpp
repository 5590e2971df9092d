// One show_frame at 640 x 480 (the copy into the system-memory surface and
// the hand-over to the window thread, which presents concurrently) against
// one memcpy of the same frame, measured in the same run. The program's main
// is request_bench.cpp's: the window thread runs the message loop.
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstring>
#include <vector>

#include "platform/ddraw.h"
#include "platform/host/display_host.h"
#include "platform/host/window.h"
#include "platform/main_window.h"
#include "platform/protectmode.h"
#include "platform/screen.h"
#include "render/engine.h"
#include "render/render_services.h"

namespace {

using clock_type = std::chrono::steady_clock;

// The screen, set up once on the window thread (the program's first thread,
// which runs the message loop while the benchmarks run on a thread of their
// own, as the game thread does).
void set_up_screen(void*) {
  if (protectmode.event == nullptr) protectmode.init();
  display_host__attach_window(host_sdl_window(main_window.get_window()));
  display_host__start_presenter(host_call_on_window_thread);
  display_host__force_fixed_modes(1);
  render_register_services();
  engine__set_defaults();
  screen.init();
}

// A windowed 640 x 480 screen on a desktop of the bits, asked of the window
// thread as the game thread asks for it.
void windowed_mode(std::int32_t bits) {
  static const bool ready = [] {
    host_call_on_window_thread(set_up_screen, nullptr);
    return true;
  }();
  (void)ready;
  display_host_format f{};
  display_host__mode_format(bits, &f);
  display_host__override_desktop(&f);
  screen.screen_mode_manager.reread_desktop_depth();
  screen.mode_set(640, 480, bits, 1);
}

double memcpy_seconds(const engine_screen& s, std::int64_t iterations) {
  const std::size_t bytes = static_cast<std::size_t>(s.bytes_per_row) * s.height;
  std::vector<std::uint8_t> target(bytes);
  const auto begin = clock_type::now();
  for (std::int64_t i = 0; i < iterations; ++i) {
    std::memcpy(target.data(), s.pixels, bytes);
    benchmark::DoNotOptimize(target.data());
    benchmark::ClobberMemory();
  }
  return std::chrono::duration<double>(clock_type::now() - begin).count();
}

void report(benchmark::State& state, double seconds, const engine_screen& s) {
  const double copy = memcpy_seconds(s, state.iterations());
  state.counters["ms_per_frame"] = seconds * 1000.0 / static_cast<double>(state.iterations());
  state.counters["memcpy_ms"] = copy * 1000.0 / static_cast<double>(state.iterations());
  state.counters["ratio_to_memcpy"] = seconds / copy;
}

void BM_show_frame_640x480(benchmark::State& state) {
  const std::int32_t bits = static_cast<std::int32_t>(state.range(0));
  windowed_mode(bits);
  engine_screen s{};
  engine__get_defined_screen(&s);
  engine__clear_screen(0x1234);
  double seconds = 0;
  for (auto _ : state) {
    const auto begin = clock_type::now();
    screen.show_frame();
    seconds += std::chrono::duration<double>(clock_type::now() - begin).count();
  }
  report(state, seconds, s);
}
BENCHMARK(BM_show_frame_640x480)->Arg(16)->Arg(32)->UseRealTime();

// The copy part alone: into the system-memory surface, no hand-over.
void BM_copy_into_surface_640x480(benchmark::State& state) {
  const std::int32_t bits = static_cast<std::int32_t>(state.range(0));
  windowed_mode(bits);
  engine_screen s{};
  engine__get_defined_screen(&s);
  double seconds = 0;
  for (auto _ : state) {
    const auto begin = clock_type::now();
    ddraw.copy_screen_to_directsurface(&s);
    seconds += std::chrono::duration<double>(clock_type::now() - begin).count();
  }
  report(state, seconds, s);
}
BENCHMARK(BM_copy_into_surface_640x480)->Arg(16)->Arg(32)->UseRealTime();

// The fullscreen copy of a 320 x 240 screen stretched into 640 x 480.
void BM_stretch_320x240_to_640x480(benchmark::State& state) {
  const std::int32_t bits = static_cast<std::int32_t>(state.range(0));
  const std::int32_t bytes = bits == 32 ? 4 : 2;
  std::vector<std::uint32_t> from(320 * 240 * bytes / 4, 0x12345678), to(640 * 480 * bytes / 4);
  display_host_format f{};
  display_host__mode_format(bits, &f);
  engine_screen source{reinterpret_cast<std::uint8_t*>(from.data()), 320, 240, 320 * bytes, f.red_mask,
                       f.green_mask, f.blue_mask, bytes, bits};
  engine_screen destination = source;
  destination.pixels = reinterpret_cast<std::uint8_t*>(to.data());
  destination.width = 640;
  destination.height = 480;
  destination.bytes_per_row = 640 * bytes;
  for (auto _ : state) {
    copy_screen_to_screen(&destination, &source);
    benchmark::ClobberMemory();
  }
}
BENCHMARK(BM_stretch_320x240_to_640x480)->Arg(16)->Arg(32);

}  // namespace
