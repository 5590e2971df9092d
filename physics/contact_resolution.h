// What happens to two bodies whose shapes meet: the contact is kept only
// when it is the first that matters for both, resolved now or queued as a
// linked pair of events, and resolved into new speeds, rest counts and grasp
// links. The rest counter stops bodies that keep touching. No state besides
// the counters; the parties are reached only through their excluding points.
#pragma once

#include <cstdint>

#include "core/connect.h"
#include "core/vector.h"
#include "physics/collision/collision_tests.h"
#include "physics/force_record.h"

struct rest_counter {
  static constexpr std::uint32_t moving = 0;
  static constexpr std::uint32_t quiet = 1;
  static constexpr std::uint32_t stopped = 2;
  static constexpr std::uint32_t fixed = 3;

  std::uint32_t state;
  std::int32_t count;
  owner_callback owner;  // set before init

  void init();
  void reset() { init(); }
  void contact_step();
  void check_mass(const mass_record* m);
  void wake();
  bool is_resting() const { return state == stopped || state == fixed; }
};

namespace contact_resolution {
// a and b are the excluding points of the two parties.
void offer(connect_point* a, connect_point* b, collision_result* record);
void resolve(connect_point* a, connect_point* b, const vector* normal, float plane_value, std::uint32_t material_a,
             std::uint32_t material_b);
// a carries b when b offers its grasp point.
void hand_over(connect_point* a, connect_point* b);
}  // namespace contact_resolution
