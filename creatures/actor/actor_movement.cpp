// How the actor moves and turns: the per-tick speed servo with gravity,
// force fields, the push ramp, grip and its holder's speed; the up axis
// following gravity; body and head turns, the head's limits; the part
// points re-placed along the up axis.
#include <cmath>

#include "core/configuration.h"
#include "core/messages.h"
#include "core/report.h"
#include "creatures/actor/actor.h"

namespace {

// Event time, the clock that turn_body and turn_head measure their turns with.
float game_clock() { return event_control.event_time; }

vector scaled(const vector& v, float k) { return vector{v.x * k, v.y * k, v.z * k}; }
vector plus(const vector& a, const vector& b) { return vector{a.x + b.x, a.y + b.y, a.z + b.z}; }
vector minus(const vector& a, const vector& b) { return vector{a.x - b.x, a.y - b.y, a.z - b.z}; }
bool is_zero(const vector& v) { return v.x == 0.0f && v.y == 0.0f && v.z == 0.0f; }

// Y from y with the Z hint; the identity when degenerate (only the axes).
void rebuild_from_y(placement* p, const vector* y, const vector* z_hint) {
  placement r;
  if (placement::set_axes_yz(&r, y, z_hint) == 0) placement::identity_axes(&r);
  p->axis_x = r.axis_x;
  p->axis_y = r.axis_y;
  p->axis_z = r.axis_z;
}

// Z from z with the Y hint; the identity when degenerate.
void rebuild_from_z(placement* p, const vector* z, const vector* y_hint) {
  placement r;
  if (placement::set_axes_zy(&r, z, y_hint) == 0) placement::identity_axes(&r);
  p->axis_x = r.axis_x;
  p->axis_y = r.axis_y;
  p->axis_z = r.axis_z;
}

// The rotation about one axis by `angle` degrees (axis 0 x, 1 y, 2 z).
placement single_turn(int axis, float angle) {
  // A single angle is non-zero, so the order in which set_angles applies the three has no effect
  // here.
  vector angles{0.0f, 0.0f, 0.0f};
  (axis == 0 ? angles.x : axis == 1 ? angles.y : angles.z) = angle;
  placement r;
  placement::identity(&r);
  placement::set_angles(&r, &angles);
  return r;
}

// q turned about its own axes by r: r's axes expressed through q's.
placement in_frame_of(const placement& r, const placement& q) {
  placement out = q;
  placement::rotate_axes(&out, &r, &q);
  return out;
}

// Each term is the cosine of the angle between a turned axis and the same axis of the frame it is
// measured in, so the limits are smallest allowed cosines. A limit of 0.5 lets that axis lean 60
// degrees; -1 does not restrict it.
bool within_limits(const placement& h, const vector& limits) {
  return h.axis_x.x >= limits.x && h.axis_y.y >= limits.y && h.axis_z.z >= limits.z;
}

// One step toward the wanted value by at most `step`, never past it.
float approach(float value, float wanted, float step) {
  // With value 1 and wanted 3, a step of 0.5 gives 1.5 and a step of 5 gives 3. A step of 0 leaves
  // the value alone.
  if (value < wanted) {
    value += step;
    return value > wanted ? wanted : value;
  }
  if (value > wanted) {
    value -= step;
    return value < wanted ? wanted : value;
  }
  return value;
}

float clamp(float value, float limit) {
  if (value > limit) return limit;
  if (value < -limit) return -limit;
  return value;
}

}  // namespace

// ---- steering -------------------------------------------------------------------------

void actor::set_speed_factor(float f) {
  // A ramp left running would move the new factor again at the next control_speed.
  ramping = 0;
  speed_factor = f;
}

void actor::ramp_speed_factor(float target, float seconds) {
  // Zero seconds would divide by zero below, so the target is taken at once.
  if (seconds == 0.0f) {
    speed_factor = target;
    ramping = 0;
    return;
  }
  // Change per millisecond, signed: from 0 to 1 in 2 seconds gives 0.0005, or 0.01 in a 20 ms
  // tick. control_speed reads the sign to know on which side of the target the ramp is over.
  ramp_rate = (target - speed_factor) / (seconds * 1000.0f);
  ramp_target = target;
  ramping = 1;
}

void actor::add_speed(const vector* v) {
  vector s{};
  mover.get_speed(&s);
  s = plus(s, *v);
  mover.set_speed(&s);
  // With the factor at 0 the servo has no step, so it does not brake the added speed at once. At
  // 0.002 per ms full control is back after 500 ms. This replaces a running ramp and its target;
  // speed_limit still clamps the result in every tick.
  speed_factor = 0.0f;
  ramp_rate = 0.002f;
  ramp_target = 1.0f;
  ramping = 1;
}

// ---- the per-tick control -------------------------------------------------------------

void actor::control_speed(force_record* record) {
  if (on == 0) return;
  const float dt = record->tick_length;
  if (on_floor == 1) {
    // Counts ticks, not time. At 1 the floor is lost in this very tick and the grip returns to
    // full.
    --floor_countdown;
    if (floor_countdown < 1) {
      on_floor = 0;
      grip_factor = 1.0f;
      if (notify_floor == 1) {
        // The owner may end the actor while it handles the message; once gone() is true no member
        // may be touched.
        actor_guard guard(this);
        command lapsed[1] = {command_word(std::int32_t{msg_actor_479})};
        owner.send(lapsed);
        if (guard.gone()) return;
      }
    }
  }
  // Body first: turn_head derives head_world from the body's axes.
  refresh_body();
  refresh_head();

  vector* speed = record->speed;
  // Taken before the relays run, because what *speed gains over it is what gravity_factor scales.
  // With a start of 2, -8 after the relay and a factor of 0.5, the result is 2 - 10 * 0.5 = -3.
  // With a factor of 0 the relay is still sent, but the gain is dropped.
  const vector start = record->start_speed;
  gravity_relay.send(record->as_command());
  if (gravity_factor != 0.0f) {
    scaled_gravity = scaled(*record->force_sum, gravity_factor);
    *speed = plus(start, scaled(minus(*speed, start), gravity_factor));
    align_up();
  } else {
    vector::zero(&scaled_gravity);
    *speed = start;
  }
  // Same scaling as for gravity, measured from the speed that gravity left. Here a factor of 0
  // skips the relay altogether.
  if (force_factor != 0.0f) {
    const vector s0 = *speed;
    force_relay.send(record->as_command());
    *speed = plus(s0, scaled(minus(*speed, s0), force_factor));
  }
  if (replace_pending == 1) {
    // Cleared before the call, since replace_points raises it again when something cannot be
    // placed yet. It runs after align_up so that the offsets use this tick's tilt.
    replace_pending = 0;
    replace_points();
  }
  vector h{};
  bottom_excluder.hold.get_offset(&h);
  // The servo works on the speed relative to h, which is added back at the end. With a wanted
  // speed of 0 the actor therefore settles at h's speed, not at rest in the world.
  vector r = minus(*speed, h);
  if (notify_step == 1) {
    actor_guard guard(this);
    // The owner gets the address of r itself before r is split into axes, so a change it writes
    // there goes through the servo.
    command step[3] = {command_word(std::int32_t{msg_actor_step}), command_word(&r), command_word(dt)};
    owner.send(step);
    if (guard.gone()) return;
  }
  const placement& f = movement_frame;
  float a = vector::dot(&r, &f.axis_x), b = vector::dot(&r, &f.axis_y), c = vector::dot(&r, &f.axis_z);
  if (ramping == 1) {
    speed_factor += dt * ramp_rate;
    if ((ramp_rate >= 0.0f && speed_factor > ramp_target) || (ramp_rate < 0.0f && speed_factor < ramp_target)) {
      speed_factor = ramp_target;
      ramping = 0;
    }
  }
  // Step per unit of acceleration: grip 1, factor 0.5 and a 20 ms tick give 10, so an acceleration
  // of 0.01 moves the speed by at most 0.1.
  const float k = grip_factor * speed_factor * dt;
  // Clamped after the step, so the limit also cuts speed that came from gravity or forces: from 5
  // toward 0 with step 0.1 and limit 3, 4.9 becomes 3.
  a = clamp(approach(a, wanted_speed.x, k * acceleration.x), speed_limit.x);
  b = clamp(approach(b, wanted_speed.y, k * acceleration.y), speed_limit.y);
  c = clamp(approach(c, wanted_speed.z, k * acceleration.z), speed_limit.z);
  *speed = plus(plus(plus(scaled(f.axis_x, a), scaled(f.axis_y, b)), scaled(f.axis_z, c)), h);
}

// Sets the rate at which turn_body tilts the body's up axis against the scaled gravity. It moves
// nothing itself and leaves tilting at 0 when there is nothing to do.
void actor::align_up() {
  tilting = 0;
  if (keep_up == 0 || is_zero(scaled_gravity)) return;
  vector u{};
  const vector down = scaled(scaled_gravity, -1.0f);
  vector::normalise(&u, &down);
  const float d = vector::dot(&u, &body.axis_y);
  if (d > 0.9999f) return;
  // When nearly upside down, the straight way to u would shrink the up axis through zero. It tilts
  // toward the body's side first, and the real target takes over once d is no longer below -0.9.
  if (d < -0.9f) u = body.axis_x;
  const vector e = minus(u, body.axis_y);
  const float t = vector::dot(&e, &e) > 0.0001f ? 300.0f : mover.refresh_time;
  tilt_rate = scaled(e, 1.0f / t);
  tilting = 1;
}

// ---- turning ----------------------------------------------------------------------------

void actor::turn_body(vector* t) {
  // The time since the last turn, by whichever caller. A second call at the same event time adds
  // only the angles in t, not the turn speed again. On return *t holds the whole turn made.
  const float now = game_clock();
  const float dtime = now - body_clock;
  body_clock = now;
  *t = plus(*t, scaled(body_turn_speed, dtime));
  placement b = body;
  // Turns do not commute: z, then x, then y, each about the axes left by the one before.
  b = in_frame_of(single_turn(2, t->z), b);
  b = in_frame_of(single_turn(0, t->x), b);
  b = in_frame_of(single_turn(1, t->y), b);
  // This leaves the axes neither square nor of unit length; the rebuild below restores them.
  // keep_up decides which axis is kept exact, up or forward.
  if (tilting == 1) b.axis_y = plus(b.axis_y, scaled(tilt_rate, dtime));
  if (keep_up == 1)
    rebuild_from_y(&body, &b.axis_y, &b.axis_z);
  else
    rebuild_from_z(&body, &b.axis_z, &b.axis_y);
  placement::rotate_axes(&head_world, &head_local, &body);
  replace_pending = 1;
}

void actor::refresh_body() {
  vector t{0.0f, 0.0f, 0.0f};
  turn_body(&t);
}

void actor::turn_head(vector* t) {
  const float now = game_clock();
  const float dtime = now - head_clock;
  head_clock = now;
  *t = plus(*t, scaled(head_turn_speed, dtime));
  placement h = head_local;
  // The candidate for fraction s of the angle about one axis: about the
  // head's own z and x, about the body's y (the head yaws about the body's up).
  auto candidate = [](const placement& base, int axis, float angle) {
    // The argument order picks the frame: for y the head's axes are turned by r in the body's
    // frame, otherwise r is applied in the head's own.
    const placement r = single_turn(axis, angle);
    if (axis == 1) {
      placement out = base;
      placement::rotate_axes(&out, &base, &r);
      return out;
    }
    return in_frame_of(r, base);
  };
  auto limited = [&](int axis, float angle) {
    if (head_limit_steps == 0) {
      h = candidate(h, axis, angle);
      return;
    }
    // Halving search for the largest fraction of the angle within the limits. With 3 steps it
    // tries 1, then 0.5, then 0.75 or 0.25. If none fits, the head stays as it was about this
    // axis.
    placement best = h;
    float s = 1.0f, step = 0.5f;
    for (std::int32_t i = 0; i < head_limit_steps; ++i) {
      const placement c = candidate(h, axis, s * angle);
      if (within_limits(c, head_limits)) {
        best = c;
        if (s >= 1.0f) break;
        s += step;
      } else {
        s -= step;
      }
      step *= 0.5f;
    }
    h = best;
  };
  limited(2, t->z);
  limited(0, t->x);
  limited(1, t->y);
  rebuild_from_z(&head_local, &h.axis_z, &h.axis_y);
  placement::rotate_axes(&head_world, &head_local, &body);
}

void actor::refresh_head() {
  vector t{0.0f, 0.0f, 0.0f};
  turn_head(&t);
}

void actor::set_head_limits(std::int32_t steps, float x, float y, float z) {
  // A head already outside the new limits is not moved back here; the limits are tested in
  // turn_head.
  head_limit_steps = steps;
  head_limits = vector{x, y, z};
}

void actor::set_direction(const place* where) {
  if (mover.active != 1)
    actor_fatal(this, actor_label::body, "E4314", "set_direction: Nincs még definiálva a pozicio !");
  vector now{};
  mover.get_position(&now);
  const vector d = minus(where->position, now);
  if (keep_up == 1) {
    // Keeps the current up, so the body only swings about it toward the target, while the head
    // below looks straight at it, height included.
    const vector y = body.axis_y;
    rebuild_from_y(&body, &y, &d);
  } else {
    static const vector world_up{0.0f, 1.0f, 0.0f};
    rebuild_from_z(&body, &d, &world_up);
  }
  placement::rotate_axes(&head_world, &head_local, &body);
  replace_pending = 1;
  const vector up = body.axis_y;
  rebuild_from_z(&head_world, &d, &up);
  // head_local is head_world seen from the body, so later body turns carry the head along. The
  // head limits are not applied on this path.
  placement inverse;
  placement::invert(&inverse, &body);
  placement::rotate_axes(&head_local, &head_world, &inverse);
}

void actor::set_body_axes(const vector* forward, const vector* up) {
  const vector f = *forward, u = *up;
  if (keep_up == 1)
    rebuild_from_y(&body, &u, &f);
  else
    rebuild_from_z(&body, &f, &u);
  placement::rotate_axes(&head_world, &head_local, &body);
  replace_pending = 1;
}

void actor::set_head_axes(const vector* forward, const vector* up) {
  const vector f = *forward, u = *up;
  rebuild_from_z(&head_world, &f, &u);
  placement inverse;
  placement::invert(&inverse, &body);
  placement::rotate_axes(&head_local, &head_world, &inverse);
}

// ---- heights and part points --------------------------------------------------------------

void actor::set_head_height(float h) {
  head_height = h;
  replace_head();
}

void actor::replace_head() {
  // Neither can be moved yet; the flag makes control_speed try again.
  if (mover.active != 1 || head_point.state == point_mover::no_place) {
    replace_pending = 1;
    return;
  }
  vector target;
  up_offset(&target, head_height - top_height);
  head_point.move_to(&target, mover.refresh_time);
}

void actor::replace_points() {
  if (mover.active != 1) {
    replace_pending = 1;
    return;
  }
  replace_top_sphere();
  replace_show();
  replace_head();
}

void actor::up_offset(vector* out, float length) const {
  vector up = body.axis_y;
  if (tilting == 1) {
    // While tilting, the up axis is predicted for the next tick, so the points do not trail the
    // body. It is normalised because the sum is not of unit length.
    const vector tilted = plus(up, scaled(tilt_rate, mover.next_tick_time - body_clock));
    vector::normalise(&up, &tilted);
  }
  *out = scaled(up, length);
}
