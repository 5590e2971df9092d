/*
 * Applies one stored force vector to the force records that linked movers send. A msg_force_record
 * arrives at operated_mover, goes to the owner and then through apply to simple_force_apply, which
 * scales by mass, adds or sets the force and caps the speed. The setters just store values, which
 * the next record picks up.
 */
#include "physics/simple_force.h"

#include <cmath>
#include <cstddef>

#include "core/messages.h"
#include "physics/physics_report.h"

namespace {

constexpr const char* unit_label = "simple force";

}  // namespace

void simple_force::init() {
  point.init(&simple_force::operated_mover);
  active = 1;
  vector::zero(&force);
  speed_limit_on = 0;
  speed_maximum = 0.0f;
  mass_scaled = 0;
  exclusive = 0;
}

void simple_force::release() {
  active = 0;
  point.disconnect_all();
  point.reset();
}

void simple_force::set_by_direction(float magnitude, const vector* direction) {
  const float length = vector::length(direction);
  if (length == 0.0f) {
    vector::zero(&force);
    return;
  }
  // The length of the direction drops out: magnitude 10 along (0, 3, 4) gives k = 10 / 5 = 2 and
  // the force (0, 6, 8).
  const float k = magnitude / length;
  force = vector{direction->x * k, direction->y * k, direction->z * k};
}

void simple_force::set_speed_maximum(float maximum) {
  if (maximum < 0.0f) physics_fatal(unit_label, "E4205", "set_speed_maximum: Nem lehet negativ !", &owner);
  speed_maximum = maximum;
  speed_limit_on = 1;
}

void simple_force_apply(force_record* record, const vector* force, std::uint32_t mass_scaled,
                        std::uint32_t exclusive, std::uint32_t speed_limit_on, float speed_maximum) {
  if (record->fixed == 1) return;
  vector applied = *force;
  if (mass_scaled == 1) {
    const float m = record->mass->mass;
    // A mass of 0 never reaches here: the mover refuses it where it is set.
    if (m < 0.0f) {
      // A negative mass, such as the -1 of set_mass_minus_one, takes no mass-scaled force; an
      // exclusive one still sets this zero in place of the rest.
      vector::zero(&applied);
    } else {
      const float k = 1.0f / m;
      applied = vector{force->x * k, force->y * k, force->z * k};
    }
  }
  if (exclusive == 1)
    force_record_set(record, &applied);
  else
    force_record_add(record, &applied);
  if (speed_limit_on == 1) {
    vector* v = record->speed;
    const float length = vector::length(v);
    if (length > speed_maximum) {
      vector::snap_small(v, 1e-10f);
      // Scales the body's speed itself: (3, 4, 0) under a maximum of 2 has length 5, so k is 0.4
      // and (1.2, 1.6, 0) remains.
      const float k = speed_maximum / length;
      *v = vector{v->x * k, v->y * k, v->z * k};
    }
  }
}

void simple_force::apply(force_record* record) const {
  simple_force_apply(record, &force, mass_scaled, exclusive, speed_limit_on, speed_maximum);
}

std::int32_t simple_force::operated_mover(connect_point* p, command* cmd) {
  simple_force* f = unit_of<simple_force>(p, offsetof(simple_force, point));
  switch (command_int(cmd, 0)) {
    case msg_identify:
      physics_identify(cmd, unit_label, &f->owner);
      return 0;
    case msg_force_record:
      if (f->active == 0) return 0;
      // Settings the owner changes during this call already count for this record.
      f->owner.send(cmd);
      f->apply(force_record::of(cmd));
      return 0;
    default:
      physics_fatal(unit_label, "E5128", "operated_mover: Nem kiertekelheto command !", &f->owner);
  }
}

