// The physical state that a moving body shares with the units around it (its
// mass record) and the record in which it gathers the forces of one tick,
// with the two vector helpers the movers share. No scheduling here: the
// simple mover builds the force record once per tick and sends it.
#pragma once

#include <cstddef>
#include <cstdint>

#include "core/command.h"
#include "core/vector.h"

// Mass, two response factors and the material. A negative mass is a marker
// (-2.0 fixed, -1.0 set by the mover element): such a body is immovable in a
// contact and takes nothing from a mass-scaled force. Holds no address: four
// 32-bit words on every platform.
struct mass_record {
  float mass;
  float impulse_loss;
  float friction;
  std::uint32_t material_id;
};
constexpr std::size_t mass_record_size = 16;
static_assert(sizeof(mass_record) == mass_record_size);

// The fixed body's mark.
constexpr float mass_immovable = -2.0f;

// 1.0, 1.0, 0.0, 0.
void physics_record_init(mass_record* record);

// The payload of msg_force_record (384), built by the simple mover on its
// stack. Word 0 is the code so that the record travels as a command; the
// addresses are pointer-sized and the tick length sits in the low half of a
// pointer-sized word (command_float reads it). Receivers change only what
// `speed` and `force_sum` point to and the word `fixed`.
struct force_record {
  command code;                // msg_force_record
  vector* speed;               // the body's speed, changed in place
  vector* force_sum;           // zeroed by the sender
  alignas(8) float tick_length;  // ms from the position time to the next tick
  const vector* position;      // read only
  const mass_record* mass;     // read only
  vector start_speed;          // the speed when the record was sent
  std::uint32_t fixed;         // 1 once a force has set itself as the only one

  command* as_command() { return reinterpret_cast<command*>(this); }
  static force_record* of(command* cmd) { return reinterpret_cast<force_record*>(cmd); }
};
constexpr std::size_t force_record_size = 64;
static_assert(sizeof(force_record) == force_record_size);
static_assert(offsetof(force_record, tick_length) == 3 * sizeof(command));

// speed += tick_length * force and force_sum += force, unless fixed.
void force_record_add(force_record* record, const vector* force);
// The first set wins: fixed = 1, speed = start_speed + tick_length * force,
// force_sum = force; nothing once fixed.
void force_record_set(force_record* record, const vector* force);

// out = a + s * b; out may be a.
void vector_add_scaled(vector* out, const vector* a, const vector* b, float s);
// (to - from) / time with components below zero_epsilon snapped to 0; the
// zero vector when time is 0.
void speed_between(vector* out, const vector* from, const vector* to, float time);
