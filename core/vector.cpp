/*
 * Computes normals, lengths, projections and the moving-sphere test, built on the dot and cross
 * products of the header. A length or squared length of exactly 0 is caught before each division
 * and gets a fixed fallback. The sphere test compares squared distances and so needs no square
 * root.
 */
#include "core/vector.h"

#include <cmath>

const vector vector::origin{0.0f, 0.0f, 0.0f};

namespace {

inline vector difference(const vector* a, const vector* b) {
  return vector{a->x - b->x, a->y - b->y, a->z - b->z};
}

inline float length_squared(const vector* v) { return v->x * v->x + v->y * v->y + v->z * v->z; }

}  // namespace

// Both edges start at a, so swapping b and c reverses the normal. Its length is twice the area of
// the triangle.
void vector::triangle_normal(vector* out, const vector* a, const vector* b, const vector* c) {
  const vector ab = difference(b, a);
  const vector ac = difference(c, a);
  cross(out, &ab, &ac);
}

void vector::triangle_unit_normal(vector* out, const vector* a, const vector* b, const vector* c) {
  triangle_normal(out, a, b, c);
  const float len = length(out);
  if (len == 0.0f) {
    *out = vector{1.0f, 0.0f, 0.0f};
    return;
  }
  out->x /= len;
  out->y /= len;
  out->z /= len;
}

float vector::length(const vector* v) { return std::sqrt(length_squared(v)); }

std::int32_t vector::normalise(vector* out, const vector* v) {
  const float len = length(v);
  if (len == 0.0f) {
    *out = vector{1.0f, 0.0f, 0.0f};
    return 0;
  }
  const float inverse = 1.0f / len;
  *out = vector{v->x * inverse, v->y * inverse, v->z * inverse};
  return 1;
}

float vector::plane_distance(const vector* p, const vector* q, const vector* n) {
  const vector pq = difference(p, q);
  return dot(&pq, n);
}

void vector::split(vector* along_out, vector* rest_out, const vector* v, const vector* d) {
  // With v = (3, 4, 0) and d = (1, 0, 0), k is 3, along is (3, 0, 0) and rest is (0, 4, 0).
  const float k = dot(v, d);
  const vector along{k * d->x, k * d->y, k * d->z};
  const vector rest{v->x - along.x, v->y - along.y, v->z - along.z};
  *along_out = along;
  *rest_out = rest;
}

void vector::project_to_line(vector* out, const vector* p, const vector* d, const vector* q) {
  const float dd = dot(d, d);
  float k = 0.0f;
  if (dd != 0.0f) {
    const vector pq = difference(p, q);
    k = dot(&pq, d) / dd;
  }
  *out = vector{q->x + k * d->x, q->y + k * d->y, q->z + k * d->z};
}

void vector::snap_small(float* f, float limit) {
  // With limit 0.5, -0.5 becomes 0 but 0.5 stays. A NaN fails the comparison and is left as it is.
  if (-limit <= *f && *f < limit) *f = 0.0f;
}

void vector::snap_small(vector* v, float limit) {
  snap_small(&v->x, limit);
  snap_small(&v->y, limit);
  snap_small(&v->z, limit);
}

std::int32_t swept_sphere_test(const float* r1, const vector* d, const vector* m, const float* r2) {
  const float sum = *r1 + *r2;
  const float s = sum * sum;
  // t / mm is the fraction of the move at which the centres are nearest, so comparing t with 0 and
  // mm picks the case before any division.
  const float t = -vector::dot(d, m);
  // Moving away from the start, or not moving: the start decides.
  if (t < 0.0f) return s >= length_squared(d) ? 1 : 0;
  const float mm = vector::dot(m, m);
  if (mm == 0.0f) return s >= length_squared(d) ? 1 : 0;
  if (t < mm) {
    // The nearest point of the path lies inside the move.
    const float q = length_squared(d) - t * t / mm;
    // With d = (-5, 3, 0) and m = (10, 0, 0), t is 50, mm is 100 and q is 34 - 25 = 9, so radii
    // adding up to 3 just touch.
    return q > s ? 0 : 1;
  }
  const vector end{d->x + m->x, d->y + m->y, d->z + m->z};
  return s >= length_squared(&end) ? 1 : 0;
}

std::int32_t swept_sphere_test(const vector* c1, const float* r1, const vector* c2, const vector* m,
                               const float* r2) {
  const vector d = difference(c2, c1);
  return swept_sphere_test(r1, &d, m, r2);
}
