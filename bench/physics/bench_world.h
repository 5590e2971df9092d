// What the benchmarks of moving things share: the engine's systems started
// on a clock of their own that only the benchmark moves, and levels of
// rooms joined by whole-wall windows (a 6 x 5 grid of 100-unit cells, with
// floors and room excluders where the walkers need them). No GoogleTest.
#pragma once

#include <cstdint>
#include <vector>

#include "core/active_control.h"
#include "core/configuration.h"
#include "core/memory.h"
#include "core/memory_simple.h"
#include "core/stopwatch.h"
#include "physics/gravity.h"
#include "physics/physics_register.h"
#include "physics/room_excluder.h"
#include "render/scene/scene_control.h"
#include "render/scene/scene_frame.h"
#include "schedule/event_control.h"
#include "schedule/game_mode.h"
#include "schedule/timed_control.h"
#include "tests/physics/box_piece.h"
#include "tests/physics/quad_window.h"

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

// Rooms, the windows between them and their room excluders, released together.
struct room_set {
  std::vector<room> rooms;
  std::vector<room_window_record*> windows;
  std::vector<room_excluder*> excluders;

  // One room excluder to a room, over the pieces added so far.
  void attach_excluders() {
    for (room& r : rooms) {
      r.pieces_to_array();
      room_excluder* x = room_excluder::create();
      x->set_room(&r);
      x->do_room_modell_list();
      excluders.push_back(x);
    }
  }
  void destroy() {
    for (room_excluder* x : excluders) global_active_control.destroy_element(x);
    for (room_window_record* w : windows) physics_test::release_quad_window(w);
    for (room& r : rooms) r.release();
  }
};

constexpr int columns = 6, rows = 5;
constexpr float cell = 100.0f;

// The 6 x 5 grid, cell (i, j) spanning [i cell, (i + 1) cell] in x and
// [j cell, (j + 1) cell] in z; walls from -100 to 160 in y.
struct room_grid : room_set {
  room* at(int i, int j) { return &rooms[std::size_t(j * columns + i)]; }

  // With floors: a 4-unit floor box under every cell, and the excluders.
  void build(bool floors) {
    rooms.resize(columns * rows);
    for (room& r : rooms) r.init();
    const float y0 = -100.0f, y1 = 160.0f;
    for (int j = 0; j < rows; ++j)
      for (int i = 0; i < columns; ++i) {
        const float x0 = float(i) * cell, z0 = float(j) * cell;
        if (i + 1 < columns) {  // normal -x, into the cell on the low side
          const float x = x0 + cell;
          windows.push_back(physics_test::quad_window(at(i, j), at(i + 1, j), {x, y0, z0}, {x, y0, z0 + cell},
                                                      {x, y1, z0 + cell}, {x, y1, z0}));
        }
        if (j + 1 < rows) {  // normal -z
          const float z = z0 + cell;
          windows.push_back(physics_test::quad_window(at(i, j), at(i, j + 1), {x0, y0, z}, {x0, y1, z},
                                                      {x0 + cell, y1, z}, {x0 + cell, y0, z}));
        }
        if (floors) at(i, j)->add_piece(physics_test::box_piece({x0, -4.0f, z0}, {x0 + cell, 0.0f, z0 + cell}));
      }
    for (room& r : rooms) r.windows_to_array();
    if (floors) attach_excluders();
  }
};

}  // namespace bench_world
