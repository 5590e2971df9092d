// Vector math and sphere tests on three single-precision floats.
// Every function takes its vectors by pointer and writes its results through
// an output pointer given first; truth results are 1 or 0. Nothing here keeps
// state or allocates.
#pragma once

#include <cstdint>

struct vector {
  float x, y, z;

  // The one zero vector of the program, never written.
  static const vector origin;

  static void zero(vector* v) { *v = vector{0.0f, 0.0f, 0.0f}; }

  // out = (b - a) x (c - a), not normalised.
  static void triangle_normal(vector* out, const vector* a, const vector* b, const vector* c);
  // The same divided by its length; (1, 0, 0) when the length is exactly 0.
  static void triangle_unit_normal(vector* out, const vector* a, const vector* b, const vector* c);
  // out = a x b; 1 when any component of out differs from 0, 0 when all are 0.
  // out may be a or b.
  static std::int32_t cross(vector* out, const vector* a, const vector* b) {
    const vector r{a->y * b->z - a->z * b->y, a->z * b->x - a->x * b->z, a->x * b->y - a->y * b->x};
    *out = r;
    return (r.x != 0.0f || r.y != 0.0f || r.z != 0.0f) ? 1 : 0;
  }
  static float length(const vector* v);
  // out = v / |v| and 1; (1, 0, 0) and 0 when |v| is 0. out may be v.
  static std::int32_t normalise(vector* out, const vector* v);
  static float dot(const vector* a, const vector* b) { return a->x * b->x + a->y * b->y + a->z * b->z; }
  // (p - q) . n: signed distance of p from the plane through q with normal n,
  // in units of |n|.
  static float plane_distance(const vector* p, const vector* q, const vector* n);
  // along_out = (v . d) d, rest_out = v - along_out; d is taken as unit length.
  static void split(vector* along_out, vector* rest_out, const vector* v, const vector* d);
  // The foot of the perpendicular from p onto the line through q with
  // direction d; q itself when d . d is exactly 0. out may be p or q.
  static void project_to_line(vector* out, const vector* p, const vector* d, const vector* q);
  // Components c with -limit <= c < limit become exactly 0.
  static void snap_small(vector* v, float limit);
  static void snap_small(float* f, float limit);
};

// 1 when two spheres of radii r1 and r2 whose centres lie d apart overlap or touch.
// Inline: the scene's searches and the lights call these per room and piece.
inline std::int32_t sphere_overlap(const float* r1, const vector* d, const float* r2) {
  const float sum = *r1 + *r2;
  return sum * sum >= d->x * d->x + d->y * d->y + d->z * d->z ? 1 : 0;
}
inline std::int32_t sphere_overlap(const vector* c1, const float* r1, const vector* c2, const float* r2) {
  const vector d{c2->x - c1->x, c2->y - c1->y, c2->z - c1->z};
  const float sum = *r1 + *r2;
  return d.x * d.x + d.y * d.y + d.z * d.z <= sum * sum ? 1 : 0;
}

// 1 when a sphere of radius r2 that starts at offset d from the centre of a
// sphere of radius r1 and moves by m relative to it comes within r1 + r2 of
// that centre at any point of the move (touching counts).
std::int32_t swept_sphere_test(const float* r1, const vector* d, const vector* m, const float* r2);
std::int32_t swept_sphere_test(const vector* c1, const float* r1, const vector* c2, const vector* m,
                               const float* r2);

// The sphere of the same apparent size seen from the origin whose tangent
// length from the origin is 100. out_d2 = |c|^2. When the origin is on or
// inside the sphere: out_c = 0, out_r = 100 and result 1; else result 0.
inline std::int32_t sphere_to_distance_100(vector* out_c, float* out_r, float* out_d2, const vector* c,
                                           const float* r) {
  const float d2 = c->x * c->x + c->y * c->y + c->z * c->z;
  *out_d2 = d2;
  const float q = d2 - *r * *r;
  if (q <= 0.0f) {
    *out_c = vector{0.0f, 0.0f, 0.0f};
    *out_r = 100.0f;
    return 1;
  }
  // The compiler's sqrtf: <cmath> here would bring the C maths names into every includer.
  const float k = 100.0f / __builtin_sqrtf(q);
  const float radius = k * *r;
  *out_c = vector{k * c->x, k * c->y, k * c->z};
  *out_r = radius;
  return 0;
}
inline std::int32_t sphere_to_distance_100(vector* out_c, float* out_r, const vector* c, const float* r) {
  float d2;
  return sphere_to_distance_100(out_c, out_r, &d2, c, r);
}
