/*
 * Builds, reads, applies and inverts placements. set_angles turns degrees into three axes, and
 * get_angles goes back by undoing the turns about z, y and x in that order, with set_angles and
 * rotate as its tools. Points and directions go out to the parent frame as sums of the axes, four
 * at a time where SSE2 is present, and come back through to_local, on which invert rests. The
 * direction setters build their axes from cross products instead of angles. Apart from limits read
 * from the configuration, the functions share no changing state.
 */
#include "core/placement.h"

#include <cmath>

#include "core/configuration.h"
#include "core/vector_lanes.h"

namespace {

constexpr float degrees_to_radians = 0.017453292f;
constexpr float radians_to_degrees = 57.2957763671875f;
// Below this, a length counts as zero when reading an angle.
constexpr float angle_radius_limit = 1e-8f;


// acos of x / r in degrees, or 0 when r is too small to measure an angle.
float angle_of(float x, float r) {
  // Without this, a vector with no extent in the plane would divide 0 by 0 and the angle would be
  // NaN.
  if (r < angle_radius_limit) return 0.0f;
  return std::acos(x / r) * radians_to_degrees;
}

// 360 - angle, which is 360.0f itself for angles below half a step of the
// float spacing at 360; that is the angle 0.
float reflected(float angle) {
  // angle_of gives 0 to 180, so this supplies the other half of the turn: 90 becomes 270.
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
  // A turn of 90 about z alone gives axis_x (0, 1, 0) and axis_y (-1, 0, 0). A turn of 90 about y
  // alone gives axis_x (0, 0, -1), hence the minus sign that get_angles has to allow for.
  p->axis_x = vector{cc * cb, sc * cb, -sb};
  p->axis_y = vector{cc * sb * sa - sc * ca, sc * sb * sa + cc * ca, cb * sa};
  p->axis_z = vector{cc * sb * ca + sc * sa, sc * sb * ca - cc * sa, cb * ca};
}

void placement::set(placement* p, const vector* position, const vector* angles) {
  p->position = *position;
  set_angles(p, angles);
}

void placement::get_angles(vector* out_angles, const placement* p, std::int32_t mode) {
  // Working copies, turned back step by step. Axis z is not needed: x yields c and b, and y yields
  // a.
  vector x = p->axis_x;
  vector y = p->axis_y;
  float a = 0.0f, b = 0.0f, c = 0.0f;
  // A skipped turn is not undone either, so the remaining angles are read as if it were zero.
  if (!(mode & skip_z)) {
    c = angle_of(x.x, std::sqrt(x.x * x.x + x.y * x.y));
    // acos cannot tell the two half turns apart; the sign of y does. An axis (0, -1, 0) reads as
    // 90 and becomes 270.
    if (x.y < 0.0f) c = reflected(c);
    placement turn;
    const vector back{0.0f, 0.0f, -c};
    set_angles(&turn, &back);
    // Undoing c brings x into the xz plane with x.x not negative, where b can be read. Only the
    // axes of turn are set, which is enough because rotate does not read the position.
    rotate(&x, &turn);
    rotate(&y, &turn);
  }
  if (!(mode & skip_y)) {
    b = angle_of(x.x, std::sqrt(x.x * x.x + x.z * x.z));
    // The test is the other way round from c and a because x.z is -sin b here: b = 30 gives -0.5
    // and stays, while +0.5 means 330.
    if (x.z > 0.0f) b = reflected(b);
    placement turn;
    const vector back{0.0f, -b, 0.0f};
    set_angles(&turn, &back);
    // Only y is turned back, as x is not read again. With c and b undone it is (0, cos a, sin a).
    rotate(&y, &turn);
  }
  if (!(mode & skip_x)) {
    a = angle_of(y.y, std::sqrt(y.y * y.y + y.z * y.z));
    if (y.z < 0.0f) a = reflected(a);
  }
  // Snapping comes last, so the back turns above use the angles as measured.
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

// The block loop stores four points as twelve consecutive floats, which is right only without
// padding.
static_assert(sizeof(vector) == 3 * sizeof(float), "points are packed float triples");

// A vector in the first three lanes of a register (the fourth is 0).
// (The 8-byte moves take unaligned addresses: a vector is aligned to 4.)
__m128 load3(const vector* v) {
  const __m128 xy = _mm_castsi128_ps(_mm_loadl_epi64(reinterpret_cast<const __m128i*>(v)));
  return _mm_movelh_ps(xy, _mm_load_ss(&v->z));
}

// Writes exactly 12 bytes, as 8 and then 4. A full 16-byte store would overwrite the x of the next
// point, or run past the end of the array.
void store3(vector* v, __m128 x) {
  _mm_storel_epi64(reinterpret_cast<__m128i*>(v), _mm_castps_si128(x));
  _mm_store_ss(&v->z, _mm_movehl_ps(x, x));
}

// One component of four points: ((position + x a) + y b) + z c, the order of
// the one-point forms, so that every component gets the same bits.
template <bool with_position>
__m128 component(__m128 x, __m128 y, __m128 z, __m128 position, __m128 a, __m128 b, __m128 c) {
  __m128 sum = _mm_mul_ps(x, a);
  if (with_position) sum = _mm_add_ps(sum, position);
  sum = _mm_add_ps(sum, _mm_mul_ps(y, b));
  return _mm_add_ps(sum, _mm_mul_ps(z, c));
}

// Four points at a time, their components turned into one register each and
// back; the rest one at a time with the components in the lanes. Each block
// is read whole before it is written (out may be in).
template <bool with_position>
void carry_points(vector* out, const vector* in, std::int32_t count, const placement* p) {
  const __m128 px = _mm_set1_ps(p->position.x), py = _mm_set1_ps(p->position.y), pz = _mm_set1_ps(p->position.z);
  const __m128 xx = _mm_set1_ps(p->axis_x.x), xy = _mm_set1_ps(p->axis_x.y), xz = _mm_set1_ps(p->axis_x.z);
  const __m128 yx = _mm_set1_ps(p->axis_y.x), yy = _mm_set1_ps(p->axis_y.y), yz = _mm_set1_ps(p->axis_y.z);
  const __m128 zx = _mm_set1_ps(p->axis_z.x), zy = _mm_set1_ps(p->axis_z.y), zz = _mm_set1_ps(p->axis_z.z);
  std::int32_t i = 0;
  for (; i + 4 <= count; i += 4) {
    __m128 x, y, z;
    vectors_to_lanes(&in[i], &x, &y, &z);
    const __m128 ox = component<with_position>(x, y, z, px, xx, yx, zx);
    const __m128 oy = component<with_position>(x, y, z, py, xy, yy, zy);
    const __m128 oz = component<with_position>(x, y, z, pz, xz, yz, zz);
    // The names list the lanes from the lowest up. The three stores then write x0 y0 z0 x1, y1 z1
    // x2 y2 and z2 x3 y3 z3.
    const __m128 x0y0x1y1 = _mm_unpacklo_ps(ox, oy);
    const __m128 z0z0x1x1 = _mm_shuffle_ps(oz, ox, _MM_SHUFFLE(1, 1, 0, 0));
    const __m128 y1y1z1z1 = _mm_shuffle_ps(oy, oz, _MM_SHUFFLE(1, 1, 1, 1));
    const __m128 x2x2y2y2 = _mm_shuffle_ps(ox, oy, _MM_SHUFFLE(2, 2, 2, 2));
    const __m128 z2z2x3x3 = _mm_shuffle_ps(oz, ox, _MM_SHUFFLE(3, 3, 2, 2));
    const __m128 y3y3z3z3 = _mm_shuffle_ps(oy, oz, _MM_SHUFFLE(3, 3, 3, 3));
    float* to = &out[i].x;
    _mm_storeu_ps(to, _mm_shuffle_ps(x0y0x1y1, z0z0x1x1, _MM_SHUFFLE(2, 0, 1, 0)));
    _mm_storeu_ps(to + 4, _mm_shuffle_ps(y1y1z1z1, x2x2y2y2, _MM_SHUFFLE(2, 0, 2, 0)));
    _mm_storeu_ps(to + 8, _mm_shuffle_ps(z2z2x3x3, y3y3z3z3, _MM_SHUFFLE(2, 0, 2, 0)));
  }
  // From here a register holds the x, y and z of one point. With count 6 the block loop handles
  // points 0 to 3 and this one handles 4 and 5.
  const __m128 position = with_position ? load3(&p->position) : _mm_setzero_ps();
  const __m128 ax = load3(&p->axis_x);
  const __m128 ay = load3(&p->axis_y);
  const __m128 az = load3(&p->axis_z);
  for (; i < count; ++i) {
    const __m128 x = _mm_load1_ps(&in[i].x);
    const __m128 y = _mm_load1_ps(&in[i].y);
    const __m128 z = _mm_load1_ps(&in[i].z);
    store3(&out[i], component<with_position>(x, y, z, position, ax, ay, az));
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
  // Built aside, because q's fields are still read after the first result is ready; writing
  // straight to out would spoil them when out is q.
  placement r;
  to_world(&r.position, &q->position, p);
  rotate(&r.axis_x, &q->axis_x, p);
  rotate(&r.axis_y, &q->axis_y, p);
  rotate(&r.axis_z, &q->axis_z, p);
  *out = r;
}

void placement::rotate_axes(placement* out, const placement* q, const placement* p) {
  // All three axes are computed before the first is stored, so out may be the same record as q or
  // p.
  vector x, y, z;
  rotate(&x, &q->axis_x, p);
  rotate(&y, &q->axis_y, p);
  rotate(&z, &q->axis_z, p);
  out->axis_x = x;
  out->axis_y = y;
  out->axis_z = z;
}

float placement::axis_coordinate(const vector* axis, const vector* v) {
  // For a unit axis one of the three divisors is large enough: if x and y are both within 0.2 of
  // zero, z is at least about 0.96 in size. Axis (0, 0.6, 0.8) with v (0, 3, 4) gives 3 / 0.6 = 5.
  if (axis->x >= 0.2f || axis->x <= -0.2f) return v->x / axis->x;
  if (axis->y >= 0.2f || axis->y <= -0.2f) return v->y / axis->y;
  return v->z / axis->z;
}

void placement::to_local(vector* out, const vector* v, const placement* p, std::int32_t mode) {
  // Any mode other than point_mode is treated as a direction.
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
  // With identity axes at position (10, 0, 0), the point (13, 4, 5) loses its z and y offsets,
  // leaving (3, 0, 0) relative to o, so x is 3. All three results are ready before out is written,
  // so out may be v.
  const float x = coordinate(&p->axis_z, &p->axis_y, &p->axis_x);
  const float y = coordinate(&p->axis_z, &p->axis_x, &p->axis_y);
  const float z = coordinate(&p->axis_x, &p->axis_y, &p->axis_z);
  *out = vector{x, y, z};
}

void placement::invert(placement* out, const placement* p) {
  static const vector unit_x{1.0f, 0.0f, 0.0f};
  static const vector unit_y{0.0f, 1.0f, 0.0f};
  static const vector unit_z{0.0f, 0.0f, 1.0f};
  // The inverse's position is the parent's origin seen from p, so a pure shift by (5, 0, 0) gives
  // (-5, 0, 0). Its axes are the parent's unit axes seen from p. Each call reads all of p's axes,
  // so writing into p itself would corrupt the later ones.
  to_local(&out->position, &vector::origin, p, point_mode);
  to_local(&out->axis_x, &unit_x, p, direction_mode);
  to_local(&out->axis_y, &unit_y, p, direction_mode);
  to_local(&out->axis_z, &unit_z, p, direction_mode);
}

std::int32_t placement::set_axes_from_direction_2(placement* p, const vector* direction) {
  // Copied first, because the direction may be one of p's own axes and is still needed after
  // axis_z is written.
  const vector d = *direction;
  if (!vector::normalise(&p->axis_z, &d)) return 0;
  if (d.x * d.x + d.z * d.z < configuration.zero_epsilon()) {
    // Straight up or down: x stands for axis x.
    static const vector hint{1.0f, 0.0f, 0.0f};
    // Straight up, z is (0, 1, 0), which makes y (0, 0, -1) and x (1, 0, 0).
    if (!vector::cross(&p->axis_y, &p->axis_z, &hint)) return 0;
    vector::normalise(&p->axis_y, &p->axis_y);
    vector::cross(&p->axis_x, &p->axis_y, &p->axis_z);
    vector::normalise(&p->axis_x, &p->axis_x);
  } else {
    static const vector hint{0.0f, 1.0f, 0.0f};
    // Direction (0, 0, 1) gives x (1, 0, 0) and then y (0, 1, 0).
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
  // The cross product goes to a temporary, so a hint parallel to z leaves axis_x and axis_y as
  // they were; axis_z has already changed by then.
  vector t;
  if (!vector::cross(&t, &hint, &p->axis_z)) return 0;
  vector::normalise(&p->axis_x, &t);
  // Crossing again drops the part of the hint that lies along z: z (0, 0, 1) with hint (0, 1, 1)
  // ends with y (0, 1, 0).
  vector::cross(&p->axis_y, &p->axis_z, &p->axis_x);
  vector::normalise(&p->axis_y, &p->axis_y);
  return 1;
}

std::int32_t placement::set_axes_yz(placement* p, const vector* y_direction, const vector* z_hint) {
  const vector hint = *z_hint;
  if (!vector::normalise(&p->axis_y, y_direction)) return 0;
  vector t;
  // The operand order keeps the frame right-handed: y (0, 1, 0) with hint (0, 1, 1) gives x (1, 0,
  // 0), and then z (0, 0, 1).
  if (!vector::cross(&t, &p->axis_y, &hint)) return 0;
  vector::normalise(&p->axis_x, &t);
  vector::cross(&p->axis_z, &p->axis_x, &p->axis_y);
  vector::normalise(&p->axis_z, &p->axis_z);
  return 1;
}
