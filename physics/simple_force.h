// One constant force that acts on every body whose force point is linked to
// it: an acceleration, or a force divided by the body's mass, added to the
// tick's forces or set as the only one, with an optional cap on the body's
// speed. Also the registration that makes the game system's gravity such a
// force. Runs inside the ticks of the movers.
#pragma once

#include <cstdint>

#include "core/connect.h"
#include "core/vector.h"
#include "physics/force_record.h"

struct simple_force {
  owner_callback owner;  // filled in by the owner; sees each record first
  connect_point point;   // peers: the force points of movers
  std::uint32_t active;
  vector force;
  std::uint32_t speed_limit_on;
  float speed_maximum;
  std::uint32_t mass_scaled;
  std::uint32_t exclusive;

  void init();
  void release();
  void set_active(std::uint32_t on) { active = on; }
  void set_vector(const vector* v) { force = *v; }
  void set_by_direction(float magnitude, const vector* direction);
  void clear_speed_maximum() { speed_limit_on = 0; }
  // A negative value is fatal (E4205).
  void set_speed_maximum(float maximum);
  void set_mass_scaled(std::uint32_t on) { mass_scaled = on; }
  void set_exclusive(std::uint32_t on) { exclusive = on; }
  void apply(force_record* record) const;

  static std::int32_t operated_mover(connect_point* point, command* cmd);
};

// Applies a force of the given settings to a record (simple_force::apply).
void simple_force_apply(force_record* record, const vector* force, std::uint32_t mass_scaled,
                        std::uint32_t exclusive, std::uint32_t speed_limit_on, float speed_maximum);
