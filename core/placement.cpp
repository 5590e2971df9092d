#include "core/placement.h"

#include <cmath>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "core/configuration.h"

namespace {

constexpr float degrees_to_radians = 0.017453292f;
constexpr float radians_to_degrees = 57.2957763671875f;
// Below this, a length counts as zero when reading an angle.
constexpr float angle_radius_limit = 1e-8f;


// acos of x / r in degrees, or 0 when r is too small to measure an angle.
float angle_of(float x, float r) {
  if (r < angle_radius_limit) return 0.0f;
  return std::acos(x / r) * radians_to_degrees;
}

// 360 - angle, which is 360.0f itself for angles below half a step of the
// float spacing at 360; that is the angle 0.
float reflected(float angle) {
  const float r = 360.0f - angle;
  return r >= 360.0f ? 0.0f : r;
}

}  // namespace

void placement::set_angles(placement* p, const vector* angles) {
  const float a = angles->x * degrees_to_radians;
  const float b = angles->y * degrees_to_radians;
  const float c = angles->z * degrees_to_radians;
  const float sa = std::sin(a), ca = std::cos(a);
  const float sb = std::sin(b), cb = std::cos(b);
  const float sc = std::sin(c), cc = std::cos(c);
  p->axis_x = vector{cc * cb, sc * cb, -sb};
  p->axis_y = vector{cc * sb * sa - sc * ca, sc * sb * sa + cc * ca, cb * sa};
  p->axis_z = vector{cc * sb * ca + sc * sa, sc * sb * ca - cc * sa, cb * ca};
}

void placement::set(placement* p, const vector* position, const vector* angles) {
  p->position = *position;
  set_angles(p, angles);
}

void placement::get_angles(vector* out_angles, const placement* p, std::int32_t mode) {
  vector x = p->axis_x;
  vector y = p->axis_y;
  float a = 0.0f, b = 0.0f, c = 0.0f;
  if (!(mode & skip_z)) {
    c = angle_of(x.x, std::sqrt(x.x * x.x + x.y * x.y));
    if (x.y < 0.0f) c = reflected(c);
    placement turn;
    const vector back{0.0f, 0.0f, -c};
    set_angles(&turn, &back);
    rotate(&x, &turn);
    rotate(&y, &turn);
  }
  if (!(mode & skip_y)) {
    b = angle_of(x.x, std::sqrt(x.x * x.x + x.z * x.z));
    if (x.z > 0.0f) b = reflected(b);
    placement turn;
    const vector back{0.0f, -b, 0.0f};
    set_angles(&turn, &back);
    rotate(&y, &turn);
  }
  if (!(mode & skip_x)) {
    a = angle_of(y.y, std::sqrt(y.y * y.y + y.z * y.z));
    if (y.z < 0.0f) a = reflected(a);
  }
  const float limit = configuration.axis_snap_epsilon();
  vector::snap_small(&a, limit);
  vector::snap_small(&b, limit);
  vector::snap_small(&c, limit);
  *out_angles = vector{a, b, c};
}

void placement::identity_axes(placement* p) {
  p->axis_x = vector{1.0f, 0.0f, 0.0f};
  p->axis_y = vector{0.0f, 1.0f, 0.0f};
  p->axis_z = vector{0.0f, 0.0f, 1.0f};
}

void placement::identity(placement* p) {
  vector::zero(&p->position);
  identity_axes(p);
}

void placement::from_position(placement* p, const vector* position) {
  p->position = *position;
  identity_axes(p);
}

#if defined(__SSE2__)
namespace {

// A vector in the first three lanes of a register (the fourth is 0).
__m128 load3(const vector* v) {
  const __m128 xy = _mm_castpd_ps(_mm_load_sd(reinterpret_cast<const double*>(v)));
  return _mm_movelh_ps(xy, _mm_load_ss(&v->z));
}

void store3(vector* v, __m128 x) {
  _mm_storel_pi(reinterpret_cast<__m64*>(v), x);
  _mm_store_ss(&v->z, _mm_movehl_ps(x, x));
}

// The point's components, each in all lanes, times the axes and added to
// the position in the order of the one-point forms, ((position + x ax) + y ay)
// + z az in every lane, so that every component gets the same bits. The point is read
// whole before anything is written (out may be in).
template <bool with_position>
void carry_points(vector* out, const vector* in, std::int32_t count, const placement* p) {
  const __m128 position = with_position ? load3(&p->position) : _mm_setzero_ps();
  const __m128 ax = load3(&p->axis_x);
  const __m128 ay = load3(&p->axis_y);
  const __m128 az = load3(&p->axis_z);
  for (std::int32_t i = 0; i < count; ++i) {
    const __m128 x = _mm_load1_ps(&in[i].x);
    const __m128 y = _mm_load1_ps(&in[i].y);
    const __m128 z = _mm_load1_ps(&in[i].z);
    __m128 sum = _mm_mul_ps(x, ax);
    if (with_position) sum = _mm_add_ps(sum, position);
    sum = _mm_add_ps(sum, _mm_mul_ps(y, ay));
    sum = _mm_add_ps(sum, _mm_mul_ps(z, az));
    store3(&out[i], sum);
  }
}

}  // namespace

void placement::array_to_world(vector* out, const vector* in, std::int32_t count, const placement* p) {
  carry_points<true>(out, in, count, p);
}

void placement::rotate(vector* out, const vector* in, std::int32_t count, const placement* p) {
  carry_points<false>(out, in, count, p);
}
#else
void placement::array_to_world(vector* out, const vector* in, std::int32_t count, const placement* p) {
  for (std::int32_t i = 0; i < count; ++i) to_world(&out[i], &in[i], p);
}

void placement::rotate(vector* out, const vector* in, std::int32_t count, const placement* p) {
  for (std::int32_t i = 0; i < count; ++i) rotate(&out[i], &in[i], p);
}
#endif

void placement::compose(placement* out, const placement* q, const placement* p) {
  placement r;
  to_world(&r.position, &q->position, p);
  rotate(&r.axis_x, &q->axis_x, p);
  rotate(&r.axis_y, &q->axis_y, p);
  rotate(&r.axis_z, &q->axis_z, p);
  *out = r;
}

void placement::rotate_axes(placement* out, const placement* q, const placement* p) {
  vector x, y, z;
  rotate(&x, &q->axis_x, p);
  rotate(&y, &q->axis_y, p);
  rotate(&z, &q->axis_z, p);
  out->axis_x = x;
  out->axis_y = y;
  out->axis_z = z;
}

float placement::axis_coordinate(const vector* axis, const vector* v) {
  if (axis->x >= 0.2f || axis->x <= -0.2f) return v->x / axis->x;
  if (axis->y >= 0.2f || axis->y <= -0.2f) return v->y / axis->y;
  return v->z / axis->z;
}

void placement::to_local(vector* out, const vector* v, const placement* p, std::int32_t mode) {
  const vector* o = mode == point_mode ? &p->position : &vector::origin;
  // Moves the point along the first axis, then the second, into the planes
  // through o at right angles to them; what is left lies along the third.
  auto coordinate = [&](const vector* first, const vector* second, const vector* along) {
    vector w;
    vector::project_to_line(&w, o, first, v);
    vector::project_to_line(&w, o, second, &w);
    const vector rel{w.x - o->x, w.y - o->y, w.z - o->z};
    return axis_coordinate(along, &rel);
  };
  const float x = coordinate(&p->axis_z, &p->axis_y, &p->axis_x);
  const float y = coordinate(&p->axis_z, &p->axis_x, &p->axis_y);
  const float z = coordinate(&p->axis_x, &p->axis_y, &p->axis_z);
  *out = vector{x, y, z};
}

void placement::invert(placement* out, const placement* p) {
  static const vector unit_x{1.0f, 0.0f, 0.0f};
  static const vector unit_y{0.0f, 1.0f, 0.0f};
  static const vector unit_z{0.0f, 0.0f, 1.0f};
  to_local(&out->position, &vector::origin, p, point_mode);
  to_local(&out->axis_x, &unit_x, p, direction_mode);
  to_local(&out->axis_y, &unit_y, p, direction_mode);
  to_local(&out->axis_z, &unit_z, p, direction_mode);
}

std::int32_t placement::set_axes_from_direction_2(placement* p, const vector* direction) {
  const vector d = *direction;
  if (!vector::normalise(&p->axis_z, &d)) return 0;
  if (d.x * d.x + d.z * d.z < configuration.zero_epsilon()) {
    // Straight up or down: x stands for axis x.
    static const vector hint{1.0f, 0.0f, 0.0f};
    if (!vector::cross(&p->axis_y, &p->axis_z, &hint)) return 0;
    vector::normalise(&p->axis_y, &p->axis_y);
    vector::cross(&p->axis_x, &p->axis_y, &p->axis_z);
    vector::normalise(&p->axis_x, &p->axis_x);
  } else {
    static const vector hint{0.0f, 1.0f, 0.0f};
    if (!vector::cross(&p->axis_x, &hint, &p->axis_z)) return 0;
    vector::normalise(&p->axis_x, &p->axis_x);
    vector::cross(&p->axis_y, &p->axis_z, &p->axis_x);
    vector::normalise(&p->axis_y, &p->axis_y);
  }
  return 1;
}

std::int32_t placement::set_axes_zy(placement* p, const vector* z_direction, const vector* y_hint) {
  const vector hint = *y_hint;
  if (!vector::normalise(&p->axis_z, z_direction)) return 0;
  vector t;
  if (!vector::cross(&t, &hint, &p->axis_z)) return 0;
  vector::normalise(&p->axis_x, &t);
  vector::cross(&p->axis_y, &p->axis_z, &p->axis_x);
  vector::normalise(&p->axis_y, &p->axis_y);
  return 1;
}

std::int32_t placement::set_axes_yz(placement* p, const vector* y_direction, const vector* z_hint) {
  const vector hint = *z_hint;
  if (!vector::normalise(&p->axis_y, y_direction)) return 0;
  vector t;
  if (!vector::cross(&t, &p->axis_y, &hint)) return 0;
  vector::normalise(&p->axis_x, &t);
  vector::cross(&p->axis_z, &p->axis_x, &p->axis_y);
  vector::normalise(&p->axis_z, &p->axis_z);
  return 1;
}
