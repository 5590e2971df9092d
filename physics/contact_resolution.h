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

// Counts the contacts of one body. Quick contacts in a row make it quiet,
// then stop it; a tick of its mover wakes it. A body whose every tick ends
// pressed onto a still support by its own forces (one resting contact a
// tick: a box on a floor under gravity) is stopped after as many such
// ticks as the quick contacts need, and then stays settled: each tick's
// pull onto that support is taken off again in the contact, until a tick
// passes without it, a moving body meets it or something else moves it.
struct rest_counter {
  static constexpr std::uint32_t moving = 0;
  static constexpr std::uint32_t quiet = 1;
  static constexpr std::uint32_t stopped = 2;
  static constexpr std::uint32_t fixed = 3;

  std::uint32_t state;
  std::int32_t count;
  owner_callback owner;  // set before init
  std::uint32_t settled;        // stopped on its support by pressed ticks
  std::uint32_t pressed;        // a pressed contact since the last tick
  std::int32_t pressed_ticks;   // ticks in a row that had one
  vector support;               // the last support's normal, away from it

  void init();
  void reset() { init(); }
  void contact_step();
  void check_mass(const mass_record* m);
  void wake();
  bool is_resting() const { return state == stopped || state == fixed; }
  // A resting contact in which the body's forces press it onto a still
  // support, no motion along it left; `away` points from the support.
  void press(const vector* away);
  // The mover's tick: the wake, unless the body is settled and was pressed
  // onto its support since the last tick; a pressed streak goes on.
  void tick_done();
  // 1 when a settled body with speed `v` is only pulled onto its support.
  bool only_pulled(const vector* v) const;
};

namespace contact_resolution {
// a and b are the excluding points of the two parties.
void offer(connect_point* a, connect_point* b, collision_result* record);
void resolve(connect_point* a, connect_point* b, const vector* normal, float plane_value, std::uint32_t material_a,
             std::uint32_t material_b);
// a carries b when b offers its grasp point.
void hand_over(connect_point* a, connect_point* b);
}  // namespace contact_resolution
