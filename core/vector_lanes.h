// Four consecutive vectors read as one register per component, for the
// SSE2 paths that test or carry points four at a time. Only the load: each
// caller does its own arithmetic, lane by lane in the one-vector order.
#pragma once

#if defined(__SSE2__)
#include <emmintrin.h>

#include "core/vector.h"

// v[0..3] as x0..x3, y0..y3 and z0..z3 (three loads, five shuffles).
inline __attribute__((always_inline)) void vectors_to_lanes(const vector* v, __m128* x, __m128* y, __m128* z) {
  const float* from = &v->x;
  const __m128 a = _mm_loadu_ps(from);      // x0 y0 z0 x1
  const __m128 b = _mm_loadu_ps(from + 4);  // y1 z1 x2 y2
  const __m128 c = _mm_loadu_ps(from + 8);  // z2 x3 y3 z3
  const __m128 x2y2x3y3 = _mm_shuffle_ps(b, c, _MM_SHUFFLE(2, 1, 3, 2));
  const __m128 y0z0y1z1 = _mm_shuffle_ps(a, b, _MM_SHUFFLE(1, 0, 2, 1));
  *x = _mm_shuffle_ps(a, x2y2x3y3, _MM_SHUFFLE(2, 0, 3, 0));
  *y = _mm_shuffle_ps(y0z0y1z1, x2y2x3y3, _MM_SHUFFLE(3, 1, 2, 0));
  *z = _mm_shuffle_ps(y0z0y1z1, c, _MM_SHUFFLE(3, 0, 3, 1));
}
#endif
