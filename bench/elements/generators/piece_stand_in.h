// A generator stand-in for the benchmarks of generated pieces in the
// bench_world grid: it makes pieces at random places of the grid, and each
// piece that ends makes the next one where it ended (moved back into the
// grid when it left it), so that the count of live pieces stays the same.
#pragma once

#include <cstdint>
#include <random>

#include "bench/physics/bench_world.h"
#include "core/messages.h"
#include "elements/generators/generated_piece.h"
#include "elements/generators/generating_info.h"

namespace bench_pieces {

struct generator_stand_in {
  generating_info info;
  connect_point pieces;
  timer_user_record clock;  // passes the clock's shifts on, as the device does
  connect_point next;       // the next generator: a new piece where one ended
  float height = 0.0f;      // where the pieces fly
  std::int64_t ended = 0;
};
inline generator_stand_in* the_generator = nullptr;

inline std::int32_t quiet_owner(void*, command*) { return 0; }
inline std::int32_t pieces_handler(connect_point*, command*) { return 0; }
inline std::int32_t clock_handler(timer_user_record*, command* cmd) {
  if (command_int(cmd, 0) == msg_clock_shifted) the_generator->pieces.send(cmd);
  return 0;
}

// A piece that ends sends msg_generate_at: the new piece starts there, at
// the pieces' height, moved back into the grid when it left it.
inline std::int32_t next_handler(connect_point*, command* cmd) {
  using bench_world::cell;
  if (command_int(cmd, 0) != msg_generate_at) return 0;
  generator_stand_in* g = the_generator;
  ++g->ended;
  const float y = g->height;
  place at{vector{command_float(cmd, 1), y, command_float(cmd, 3)}, command_ptr<room>(cmd, 4)};
  const float x_max = bench_world::columns * cell - 1.0f, z_max = bench_world::rows * cell - 1.0f;
  if (at.position.x < 1.0f || at.position.x > x_max || at.position.z < 1.0f || at.position.z > z_max)
    at.position = vector{at.position.x < 1.0f ? 50.0f : at.position.x > x_max ? x_max - 49.0f : at.position.x, y,
                         at.position.z < 1.0f ? 50.0f : at.position.z > z_max ? z_max - 49.0f : at.position.z};
  g->info.set_start_place(&at);
  generate_piece(&g->pieces, &g->info);
  return 0;
}

// Pieces at 0.3 units per ms living 500 to 1499 ms, each ending into the
// next; the caller gives the hurt sphere.
inline generator_stand_in* start_generator(float height) {
  auto* g = new generator_stand_in;
  the_generator = g;
  g->height = height;
  g->info.owner = owner_callback{nullptr, &quiet_owner};
  g->info.construct();
  g->pieces.init(&pieces_handler);
  g->clock.construct(&clock_handler);
  g->next.init(&next_handler);
  g->info.set_start_speed(0.3f, 0.0f);
  g->info.set_working_time(500.0f, 1000.0f);
  g->info.next_point.connect(&g->next);
  g->info.life_flags |= generating_life::next_set;
  return g;
}

// `count` pieces at random places of the grid's cells, made `spacing` ms
// apart (many at one moment would pass the same-moment limit).
inline void generate_in_grid(generator_stand_in* g, bench_world::room_grid& level, int count, float spacing,
                             std::mt19937& rng, std::uniform_real_distribution<float>& unit) {
  using bench_world::cell;
  for (int k = 0; k < count; ++k) {
    event_control.event_time = spacing * float(k);
    const int i = int(rng() % bench_world::columns), j = int(rng() % bench_world::rows);
    const place where{vector{(float(i) + 0.1f + 0.8f * unit(rng)) * cell, g->height,
                             (float(j) + 0.1f + 0.8f * unit(rng)) * cell},
                      level.at(i, j)};
    g->info.set_start_place(&where);
    generate_piece(&g->pieces, &g->info);
  }
}

// Tells the pieces that the generator is gone, then takes it down.
inline void stop_generator(generator_stand_in* g) {
  command gone[1] = {command_word(std::int32_t{msg_generator_gone})};
  g->pieces.send(gone);
  g->pieces.disconnect_all();
  g->clock.destroy();
  g->info.destruct();
  delete g;
  the_generator = nullptr;
}

}  // namespace bench_pieces
