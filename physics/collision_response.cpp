/*
 * Turns the speeds of two touching bodies into their speeds after a bounce or a slide. The masses
 * select a frame of reference, each movable side is answered in that frame by a bounce or slide
 * function or by its callback, and the frame's speed is added back. The normal points from A to B,
 * so A is handled with sign 1 and B with -1, which makes the final push-off part the two. Small
 * components are set to 0 along the way, so that later exact comparisons with zero work.
 */
#include "physics/collision_response.h"

#include <cmath>

#include "core/configuration.h"
#include "core/messages.h"

namespace {

float tolerance() { return configuration.response_tolerance(); }

void snap(float* f) {
  if (std::fabs(*f) < response_snap_limit) *f = 0.0f;
}

vector sub(const vector& a, const vector& b) { return vector{a.x - b.x, a.y - b.y, a.z - b.z}; }
vector add(const vector& a, const vector& b) { return vector{a.x + b.x, a.y + b.y, a.z + b.z}; }

// Applied to a callback's answer as well as to a computed one. Input and output may be the same
// vector, because push_off builds its result before storing it.
void finish_side(vector* out, const vector* n, float s) {
  push_off(out, out, n, s);
  response_snap(out);
}

bool is_zero(const vector& v) { return v.x == 0.0f && v.y == 0.0f && v.z == 0.0f; }

using side_fn = void (*)(vector* out, const vector* v, float friction, float g, const vector* n, float s,
                         connect_point* callback);

// Drops the bounce factor so that the slide fits the signature respond expects.
void slide_as_side(vector* out, const vector* v, float friction, float, const vector* n, float s,
                   connect_point* callback) {
  slide_side(out, v, friction, n, s, callback);
}

// The seven cases that the bounce and the slide share.
void respond(side_fn side, vector* a_out, vector* b_out, const vector* va_in, const vector* vb_in,
             const mass_record* ma, const mass_record* mb, const vector* n, connect_point* callback_a,
             connect_point* callback_b) {
  // Working on copies lets the outputs be the same vectors as the input speeds.
  vector va = *va_in, vb = *vb_in;
  response_snap(&va);
  response_snap(&vb);
  const float g = ma->impulse_loss * mb->impulse_loss;
  const vector zero{0.0f, 0.0f, 0.0f};
  // Compared before the sign of the masses is looked at. If both are immovable this case wins, and
  // B is still given a response.
  if (ma->mass == mass_immovable) {
    side(b_out, &vb, mb->friction, g, n, -1.0f, callback_b);
    *a_out = zero;
    return;
  }
  if (mb->mass == mass_immovable) {
    side(a_out, &va, ma->friction, g, n, 1.0f, callback_a);
    *b_out = zero;
    return;
  }
  const bool a_real = !(ma->mass < 0.0f), b_real = !(mb->mass < 0.0f);
  // Each body is answered relative to the common speed, which keeps momentum when the losses are
  // equal. Masses 1 and 3 with speeds 4 and 0 along the normal give c = 1 and relative speeds 3
  // and -1; a bounce with g = 0.5 leaves -0.5 and 1.5 before friction and push-off, and the
  // momentum is still 4.
  if (a_real && b_real) {
    vector c{};
    response_common_speed(&c, &va, &vb, ma->mass, mb->mass);
    const vector ra = sub(va, c), rb = sub(vb, c);
    vector a{}, b{};
    side(&a, &ra, ma->friction, g, n, 1.0f, callback_a);
    side(&b, &rb, mb->friction, g, n, -1.0f, callback_b);
    *a_out = add(a, c);
    *b_out = add(b, c);
    return;
  }
  // A body with a negative mass keeps its speed and acts as the frame for the other. If B moves at
  // -2 and A at 4, A meets it at 6, and with g = 0.5 leaves at -3 + -2 = -5.
  if (a_real) {
    const vector ra = sub(va, vb);
    vector a{};
    side(&a, &ra, ma->friction, g, n, 1.0f, callback_a);
    *a_out = add(a, vb);
    *b_out = vb;
    return;
  }
  if (b_real) {
    const vector rb = sub(vb, va);
    vector b{};
    side(&b, &rb, mb->friction, g, n, -1.0f, callback_b);
    *b_out = add(b, va);
    *a_out = va;
    return;
  }
  *a_out = zero;
  *b_out = zero;
}

}  // namespace

void response_snap(vector* v) {
  snap(&v->x);
  snap(&v->y);
  snap(&v->z);
}

// n must be of unit length, otherwise the part along it is scaled wrongly.
void split_along_normal(vector* along, vector* rest, const vector* v, const vector* n) {
  const float d = vector::dot(v, n);
  const vector a{d * n->x, d * n->y, d * n->z};
  const vector r = sub(*v, a);
  *along = a;
  *rest = r;
  response_snap(along);
  response_snap(rest);
}

// A negative mass dominates: its body's speed is the common one. With two negative masses the
// answer is 0 and out is not written.
std::uint32_t response_common_speed(vector* out, const vector* v1, const vector* v2, float m1, float m2) {
  const bool r1 = !(m1 < 0.0f), r2 = !(m2 < 0.0f);
  if (r1 && r2) {
    const float sum = m1 + m2;
    *out = vector{(m1 * v1->x + m2 * v2->x) / sum, (m1 * v1->y + m2 * v2->y) / sum,
                  (m1 * v1->z + m2 * v2->z) / sum};
    return 1;
  }
  if (r1) {
    *out = *v2;
    return 1;
  }
  if (r2) {
    *out = *v1;
    return 1;
  }
  return 0;
}

void reduce_speed(vector* out, const vector* v, float amount) {
  if (is_zero(*v)) {
    vector::zero(out);
    return;
  }
  const float len = std::sqrt(vector::dot(v, v));
  vector r{v->x - amount * v->x / len, v->y - amount * v->y / len, v->z - amount * v->z / len};
  response_snap(&r);
  // Friction may stop a body but not turn it round: a speed of 0.5 reduced by 1 would come out
  // reversed, and becomes 0 instead.
  if (vector::dot(&r, v) < 0.0f) vector::zero(&r);
  *out = r;
}

void push_off(vector* out, const vector* v, const vector* n, float s) {
  const float k = tolerance() * s;
  *out = vector{v->x - k * n->x, v->y - k * n->y, v->z - k * n->z};
}

void bounce_side(vector* out, const vector* v, float friction, float g, const vector* n, float s,
                 connect_point* callback) {
  // The callback replaces the whole calculation and writes its answer through the out pointer in
  // the command. Zeroing first means a receiver that writes nothing leaves the body at rest before
  // the push-off.
  if (callback != nullptr) {
    vector::zero(out);
    command cmd[7] = {command_word(std::int32_t{msg_collision_callback_406}),
                      command_word(out),
                      command_word(v),
                      command_word(friction),
                      command_word(g),
                      command_word(n),
                      command_word(s)};
    callback->send(cmd);
  } else {
    vector along{}, rest{};
    // The part along the normal is turned back and scaled by g, the rest is slowed by friction.
    // With n = (1,0,0), v = (4,3,0), friction 1 and g = 0.5 the result is (-2,2,0) before the
    // push-off.
    split_along_normal(&along, &rest, v, n);
    vector r{};
    reduce_speed(&r, &rest, friction);
    *out = vector{r.x - g * along.x, r.y - g * along.y, r.z - g * along.z};
  }
  finish_side(out, n, s);
}

void slide_side(vector* out, const vector* v, float friction, const vector* n, float s, connect_point* callback) {
  if (callback != nullptr) {
    vector::zero(out);
    command cmd[6] = {command_word(std::int32_t{msg_collision_callback_407}),
                      command_word(out),
                      command_word(v),
                      command_word(friction),
                      command_word(n),
                      command_word(s)};
    callback->send(cmd);
  } else {
    vector along{}, rest{};
    split_along_normal(&along, &rest, v, n);
    // The part along the normal is dropped, so the same input as in the bounce would give (0,2,0).
    reduce_speed(out, &rest, friction);
  }
  finish_side(out, n, s);
}

void bounce_response(vector* a_out, vector* b_out, const vector* va, const vector* vb, const mass_record* ma,
                     const mass_record* mb, const vector* n, connect_point* callback_a, connect_point* callback_b) {
  respond(&bounce_side, a_out, b_out, va, vb, ma, mb, n, callback_a, callback_b);
}

void slide_response(vector* a_out, vector* b_out, const vector* va, const vector* vb, const mass_record* ma,
                    const mass_record* mb, const vector* n, connect_point* callback_a, connect_point* callback_b) {
  respond(&slide_as_side, a_out, b_out, va, vb, ma, mb, n, callback_a, callback_b);
}

std::uint32_t is_resting_contact(const vector* pa, const vector* pb, const vector* n) {
  const vector d = sub(*pb, *pa);
  // A negative distance along the normal also counts as resting, however large it is.
  return vector::dot(&d, n) < tolerance() / 16.0f ? 1 : 0;
}
