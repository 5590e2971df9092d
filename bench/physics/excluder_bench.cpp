// Collisions at work: one excluder's broadcast in a room of 20 static box
// parts (the room excluder tests every part; nothing is touched), and 200
// bodies (spheres and boxes under gravity) bouncing in a closed row of 30
// rooms, one iteration being one frame of 100 ms.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <random>
#include <vector>

#include "bench/physics/bench_world.h"
#include "core/messages.h"
#include "physics/excluder.h"
#include "physics/simple_mover.h"

namespace {

using physics_test::box_piece;

// Rooms along x, room k spanning [k w, (k + 1) w], joined by whole windows.
struct row_level : physics_test::room_set {
  // Windows are built from the addresses of the rooms on both sides, so the rooms get their final
  // number and their init before the first window is made. Later growth could move them away from
  // those addresses.
  void build(int count, float w, float h) {
    rooms.resize(std::size_t(count));
    for (room& r : rooms) r.init();
    // A row has one window fewer than rooms: 30 rooms give 29, a single room none. Each spans z
    // from -h to 3h, beyond the floor at 0 and the ceiling at 2h that close adds, so the whole
    // opening is covered.
    for (int k = 0; k + 1 < count; ++k) {
      const float x = float(k + 1) * w;
      windows.push_back(physics_test::quad_window(&rooms[std::size_t(k)], &rooms[std::size_t(k + 1)],
                                                  vector{x, -h, -h}, vector{x, -h, 3.0f * h}, vector{x, h, 3.0f * h},
                                                  vector{x, h, -h}));
    }
    for (room& r : rooms) r.windows_to_array();
  }
  // Floor, ceiling and side walls in every room, end walls at both ends.
  void close(float w, float h) {
    // Every slab is 2 units thick and lies outside the free space. With w = 20 and h = 10, room 0
    // keeps x 0 to 20, y -10 to 10 and z 0 to 20 free.
    const int count = int(rooms.size());
    for (int k = 0; k < count; ++k) {
      room& r = rooms[std::size_t(k)];
      const float x0 = float(k) * w, x1 = x0 + w;
      r.add_piece(box_piece({x0, -h, -2.0f}, {x1, h, 0.0f}));
      r.add_piece(box_piece({x0, -h, 2.0f * h}, {x1, h, 2.0f * h + 2.0f}));
      r.add_piece(box_piece({x0, -h - 2.0f, -2.0f}, {x1, -h, 2.0f * h + 2.0f}));
      r.add_piece(box_piece({x0, h, -2.0f}, {x1, h + 2.0f, 2.0f * h + 2.0f}));
      if (k == 0) r.add_piece(box_piece({x0 - 2.0f, -h - 2.0f, -2.0f}, {x0, h + 2.0f, 2.0f * h + 2.0f}));
      if (k == count - 1) r.add_piece(box_piece({x1, -h - 2.0f, -2.0f}, {x1 + 2.0f, h + 2.0f, 2.0f * h + 2.0f}));
    }
  }
};

struct body {
  simple_mover mover;
  excluder ex;
};

// Adds a downward pull along z whenever the mover asks for forces; other messages are ignored.
std::int32_t falls(void*, command* cmd) {
  if (command_int(cmd, 0) == msg_force_record) {
    const vector g{0.0f, 0.0f, -0.001f};
    force_record_add(force_record::of(cmd), &g);
  }
  return 0;
}
std::int32_t quiet_owner(void*, command*) { return 0; }

// A null box makes the body a sphere of radius 0.5. The shape is set before the excluder becomes
// active, and the place before the speed.
void start_body(body& b, room* r, vector at, vector v, piece* box) {
  b.mover.init();
  b.mover.owner = owner_callback{nullptr, &falls};
  b.mover.set_refresh_time(100.0f);
  b.mover.set_impulse_loss(0.8f);
  b.ex.owner = owner_callback{nullptr, &quiet_owner};
  b.ex.init();
  b.ex.connect_operator(&b.mover.operator_point);
  if (box != nullptr)
    b.ex.set_model(box);
  else
    b.ex.set_sphere(0.5f);
  b.ex.set_active(1);
  const place where{at, r};
  b.mover.set_position(&where);
  b.mover.set_speed(&v);
}

void stop_body(body& b) {
  b.ex.release();
  b.mover.release();
}

void broadcast_in_a_room_of_20_parts(benchmark::State& state) {
  bench_world::scope world;
  row_level level;
  level.build(1, 100.0f, 50.0f);
  // Twenty pillars on a ring around the body, none within its reach.
  for (int i = 0; i < 20; ++i) {
    // The pillars run from x = 10 to x = 88 at y = 30, while the sphere moves along y = 0, about
    // 29.5 units short of them.
    const float x = 10.0f + 4.0f * float(i);
    level.rooms[0].add_piece(box_piece({x, 30.0f, 0.0f}, {x + 2.0f, 32.0f, 40.0f}));
  }
  level.attach_excluders();
  body b;
  start_body(b, &level.rooms[0], {50.0f, 0.0f, 20.0f}, {0.01f, 0.0f, 0.0f}, nullptr);
  // Replaces the owner that adds gravity, so the body keeps its level course.
  b.mover.owner = owner_callback{nullptr, &quiet_owner};
  world.frame(10000);
  for (auto _ : state) {
    // The clock stands still in this loop, and clearing the flag gives each detect the same start.
    b.ex.movement.stale = 0;
    b.ex.detect();
  }
  state.SetItemsProcessed(std::int64_t(state.iterations()));
  stop_body(b);
  level.destroy();
}

void bodies_bouncing_in_30_rooms(benchmark::State& state) {
  bench_world::scope world;
  constexpr float w = 20.0f, h = 10.0f;
  row_level level;
  level.build(30, w, h);
  level.close(w, h);
  level.attach_excluders();
  piece* cube = box_piece({-0.5f, -0.5f, -0.5f}, {0.5f, 0.5f, 0.5f});
  constexpr int count = 200;
  std::vector<body> bodies(count);
  std::mt19937 rng(1802);
  std::uniform_real_distribution<float> unit(0.0f, 1.0f);
  int placed = 0;
  for (body& b : bodies) {
    // Starts are 0.1 ms apart, the last at 19.9 ms, so the bodies do not all begin at one moment.
    event_control.event_time = 0.1f * float(placed);
    const int k = int(rng() % 30);
    // Keeps every body clear of the walls at first: in room 3, x lies between 62 and 78, y within
    // 8 of the middle and z between 1 and 18.
    const vector at{(float(k) + 0.1f + 0.8f * unit(rng)) * w, (unit(rng) - 0.5f) * 1.6f * h, 1.0f + unit(rng) * 17.0f};
    const vector v{(unit(rng) - 0.5f) * 0.2f, (unit(rng) - 0.5f) * 0.2f, (unit(rng) - 0.5f) * 0.2f};
    start_body(b, &level.rooms[std::size_t(k)], at, v, (placed & 1) ? cube : nullptr);
    ++placed;
  }
  // Two seconds of game time pass untimed, so that measuring begins with the bodies already spread
  // and bouncing.
  world.frames(20, 100000);
  for (auto _ : state) world.frame(100000);
  const double ticks = double(state.iterations()) * count;
  state.SetItemsProcessed(std::int64_t(ticks));
  // The inverted rate is time per tick: 10 frames are 2000 ticks, so 2 ms in total would show as 1
  // microsecond.
  state.counters["ns_per_body_tick"] =
      benchmark::Counter(ticks, benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
  for (body& b : bodies) stop_body(b);
  level.destroy();
}

}  // namespace

BENCHMARK(broadcast_in_a_room_of_20_parts)->Unit(benchmark::kMicrosecond);
BENCHMARK(bodies_bouncing_in_30_rooms)->Unit(benchmark::kMicrosecond);
