// The operations that both brains share: state changes, the movement
// frame, speed targets, timed turns, waits, the wait for the player's place,
// probes and the distance test. Templates over the creature, whose brain
// record has the fields these name. Only the brains include this.
#pragma once

#include <cmath>
#include <cstdint>
#include <initializer_list>

#include "core/placement.h"
#include "core/random.h"
#include "core/vector.h"
#include "creatures/enemies/enemy_types.h"

namespace enemy_brain {

constexpr float radians_to_degrees = 57.29577951308232f;
// A third, as the float the probes' radii use.
constexpr float third = 0.33333334f;

// A fresh uniform number in [0, 1).
inline float u() { return global_random.uniform(); }
// c (u - 0.5), as u c - c 0.5: a number in [-c/2, c/2).
inline float centred(float c) { return u() * c - c * 0.5f; }
// Three such numbers, drawn x, y, z in order.
inline vector centred3(float cx, float cy, float cz) {
  const float x = centred(cx);
  const float y = centred(cy);
  const float z = centred(cz);
  return vector{x, y, z};
}

template <class C>
void set_state(C* c, std::int32_t s) {
  c->brain.brain_state = s;
  if (enemy_brain_watch != nullptr) enemy_brain_watch(c, s);
}

// The speed targets refer to the current facing.
template <class C>
void frame(C* c) {
  c->body.movement_frame = c->body.body;
}

template <class C>
void steer(C* c, vector speed, vector acceleration) {
  c->body.set_speed_target(&speed);
  c->body.set_acceleration(&acceleration);
}

template <class C>
vector body_position(C* c) {
  place at{};
  c->body.mover.get_place(&at);
  return at.position;
}

template <class C>
float distance_to(C* c, const vector* point) {
  const vector p = body_position(c);
  float d[3] = {p.x - point->x, p.y - point->y, p.z - point->z};
  float sum = 0.0f;
  for (float& k : d) {
    if (std::fabs(k) < 0.001f) k = 0.0f;
    sum += k * k;
  }
  return std::sqrt(sum);
}

template <class C>
void await_player(C* c, std::int32_t next) {
  c->brain.wait_count = 0;
  c->brain.place_next = next;
  set_state(c, 7);
}

// The player's place, heard only while waiting for it: taken, and the wait
// goes on to the state it was started for.
template <class C>
void take_player_place(C* c, const place* where) {
  if (c->brain.brain_state != 7) return;
  c->brain.player_position = where->position;
  set_state(c, c->brain.place_next);
}

template <class C>
void start_turn(C* c, vector angles, float duration, std::int32_t next) {
  c->brain.turn_start = c->brain.brain_clock;
  c->brain.turn_end = c->brain.brain_clock + duration;
  c->brain.turn_from = c->body.body;
  c->brain.turn_angles = angles;
  c->brain.turn_next = next;
  set_state(c, 2);
}

// A turn that ends facing the point: the looking direction taken into the
// frame of the facing at the turn's start, as a pitch about x and a yaw
// about y (the rotation set_angles builds from (a, b, 0) carries z to
// (sin b cos a, -sin a, cos b cos a)). A point at the body or straight above
// or below it keeps the facing.
template <class C>
void turn_toward(C* c, const vector* point, float duration, std::int32_t next) {
  c->brain.turn_start = c->brain.brain_clock;
  c->brain.turn_end = c->brain.brain_clock + duration;
  c->brain.turn_from = c->body.body;
  const vector p = body_position(c);
  const vector d{point->x - p.x, point->y - p.y, point->z - p.z};
  vector angles{0.0f, 0.0f, 0.0f};
  placement look;
  placement::identity(&look);
  static const vector world_up{0.0f, 1.0f, 0.0f};
  if (d.x * d.x + d.z * d.z > 1e-6f && placement::set_axes_zy(&look, &d, &world_up)) {
    vector local;
    placement::rotate_to_local(&local, &look.axis_z, &c->brain.turn_from);
    float s = -local.y;
    if (s > 1.0f) s = 1.0f;
    if (s < -1.0f) s = -1.0f;
    angles.x = std::asin(s) * radians_to_degrees;
    angles.y = std::atan2(local.x, local.z) * radians_to_degrees;
    for (float* a : {&angles.x, &angles.y}) {
      if (*a < -180.0f) *a += 360.0f;
      if (*a > 180.0f) *a -= 360.0f;
    }
  }
  c->brain.turn_angles = angles;
  c->brain.turn_next = next;
  set_state(c, 2);
}

template <class C>
void turn_step(C* c) {
  float time = c->brain.brain_clock;
  if (time >= c->brain.turn_end) {
    time = c->brain.turn_end;
    set_state(c, c->brain.turn_next);
  }
  const float t = (time - c->brain.turn_start) / (c->brain.turn_end - c->brain.turn_start);
  const vector a = c->brain.turn_angles;
  const vector part{t * a.x, t * a.y, t * a.z};
  placement r;
  placement::identity(&r);
  placement::set_angles(&r, &part);
  placement turned;
  placement::rotate_axes(&turned, &r, &c->brain.turn_from);
  static const vector up{0.0f, 1.0f, 0.0f};
  c->body.set_body_axes(&turned.axis_z, &up);
}

template <class C>
void start_wait(C* c, float time, std::int32_t next) {
  c->brain.wait_time = time;
  c->brain.wait_next = next;
  set_state(c, 3);
}

template <class C>
void wait_step(C* c, float dt) {
  c->brain.wait_time -= dt;
  if (c->brain.wait_time <= 0.0f) set_state(c, c->brain.wait_next);
}

// A probe from the body's place towards `reach` bottom radii ahead, of the
// given radius, flying 50 ms. 1 when it is on its way.
template <class C>
std::uint32_t launch_probe(C* c, float reach, float radius) {
  place from{};
  c->body.mover.get_place(&from);
  const float r = c->body.bottom_radius;
  const vector& f = c->body.body.axis_z;
  place to{vector{from.position.x + reach * r * f.x, from.position.y + reach * r * f.y,
                  from.position.z + reach * r * f.z},
           from.in_room};
  return c->body.create_satellite(0, &from, &to, radius, 50.0f);
}

// The initial facing: the world z axis, upright.
template <class C>
void face_world_z(C* c) {
  static const vector forward{0.0f, 0.0f, 1.0f};
  static const vector up{0.0f, 1.0f, 0.0f};
  c->body.set_body_axes(&forward, &up);
}

// The common part of a death, up to the type's motion. A probe still in
// flight ends without a report.
template <class C>
void die_begin(C* c, std::int32_t dead_state) {
  c->body.release_satellites();
  frame(c);
  steer(c, vector{0.0f, 0.0f, 0.0f}, vector{0.01f, 0.0f, 0.01f});
  set_state(c, dead_state);
}

}  // namespace enemy_brain
