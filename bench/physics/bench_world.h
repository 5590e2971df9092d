// What the benchmarks of moving things share: the engine's systems started
// on a clock of their own that only the benchmark moves, and levels of
// rooms joined by whole-wall windows (a 6 x 5 grid of 100-unit cells, with
// floors and room excluders where the walkers need them). No GoogleTest.
#pragma once

#include <cstdint>

#include "core/configuration.h"
#include "core/memory.h"
#include "core/memory_simple.h"
#include "core/stopwatch.h"
#include "physics/gravity.h"
#include "physics/physics_register.h"
#include "render/scene/scene_control.h"
#include "render/scene/scene_frame.h"
#include "schedule/event_control.h"
#include "schedule/game_mode.h"
#include "schedule/timed_control.h"
#include "tests/physics/room_grid.h"

namespace bench_world {

// The game clock, in microseconds so that a 60 fps frame keeps its length.
inline std::uint64_t micros = 0;
inline std::uint32_t tick() { return static_cast<std::uint32_t>(micros / 1000); }

// Memory, scene control, physics, schedule and gravity for one benchmark;
// taken down in the opposite order at its end.
struct scope {
  scope() {
    configuration.set_defaults();
    memory_system_init();
    micros = 0;
    global_stopwatch.tick = &tick;
    global_stopwatch.start();
    scene_control.init();
    physics_register();
    schedule_start();
    gravity.init();
    global_scratch_arena.build();
  }
  ~scope() {
    global_scratch_arena.release();
    gravity.release();
    schedule_stop();
    scene_control.release();
    memory_system_exit();
    global_stopwatch.tick = &monotonic_ticks;
  }
  scope(const scope&) = delete;
  scope& operator=(const scope&) = delete;

  // One frame of `length` microseconds: the clock moves on, then the game ticks.
  static void frame(std::uint32_t length) {
    micros += length;
    timed_control.step();
    event_control.step();
  }
  static void frames(int count, std::uint32_t length) {
    for (int f = 0; f < count; ++f) frame(length);
  }
};

constexpr int columns = 6, rows = 5;
constexpr float cell = 100.0f;

// The 6 x 5 grid of 100-unit cells.
struct room_grid : physics_test::room_grid {
  void build(bool floors) { physics_test::room_grid::build(bench_world::columns, rows, cell, floors); }
};

}  // namespace bench_world
