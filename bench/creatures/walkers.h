// The actor benchmarks' walkers in the bench_world grid with floors: an
// actor with both spheres, the five sensors and gravity, whose owner steers
// it along a heading in 477 and turns it back at the grid's edges.
#pragma once

#include <cmath>
#include <cstdint>
#include <random>

#include "bench/physics/bench_world.h"
#include "core/messages.h"
#include "creatures/actor/actor.h"

namespace bench_walkers {

struct walker {
  actor body;
  vector heading;  // world units per ms

  // Steers in 477: walks along the heading, turned back at the grid's edges.
  static std::int32_t owner(void* self, command* cmd) {
    using bench_world::cell;
    auto* w = static_cast<walker*>(self);
    if (command_int(cmd, 0) != msg_actor_step) return 0;
    vector p{};
    w->body.mover.get_position(&p);
    if ((p.x < 40.0f && w->heading.x < 0.0f) || (p.x > bench_world::columns * cell - 40.0f && w->heading.x > 0.0f))
      w->heading.x = -w->heading.x;
    if ((p.z < 40.0f && w->heading.z < 0.0f) || (p.z > bench_world::rows * cell - 40.0f && w->heading.z > 0.0f))
      w->heading.z = -w->heading.z;
    const vector wanted{w->heading.x, 0.0f, w->heading.z};
    w->body.set_speed_target(&wanted);
    return 0;
  }

  // The n-th walker, started 0.7 ms after the one before on a random
  // heading; two or three to a cell, 25 apart, so that no two start inside
  // each other. It senses "enemy_weapon" and is sensed as "player".
  void start(int n, bench_world::room_grid& level, std::mt19937& rng, std::uniform_real_distribution<float>& unit) {
    using bench_world::cell;
    event_control.event_time = 0.7f * float(n);
    body.owner = owner_callback{this, &walker::owner};
    body.construct();
    body.notify_step = 1;
    body.notify_floor = 1;
    body.add_sensed_selector(9);  // "enemy_weapon"
    body.add_own_selector(6);     // "player"
    const vector limit{0.3f, 1.0f, 0.3f}, accel{0.002f, 0.0f, 0.002f};
    body.set_speed_maximum(&limit);
    body.set_acceleration(&accel);
    body.set_bottom_sphere_radius(10.0f);
    body.set_top_sphere_radius(8.0f);
    body.set_top_sphere_height(30.0f);
    body.set_head_height(35.0f);
    const float angle = unit(rng) * 6.2831853f;
    heading = vector{0.15f * std::cos(angle), 0.0f, 0.15f * std::sin(angle)};
    const int cells = bench_world::columns * bench_world::rows, c = n % cells, slot = n / cells;
    const int i = c % bench_world::columns, j = c / bench_world::columns;
    const place where{vector{(float(i) + 0.25f + 0.25f * float(slot)) * cell, 12.0f + 30.0f * unit(rng),
                             (float(j) + 0.5f) * cell},
                      level.at(i, j)};
    body.set_position(&where);
  }
};

}  // namespace bench_walkers
