// The dynamic lighting of spans: a polygon's base colour and its light
// records, the light rows with the tent of each light along a row, the
// shadowed intervals that the shadow outlines cut out of a row, and the light
// segments between break columns. Also the flat polygon light of the
// hardware engines. It draws nothing itself: the span drawing calls it.
#pragma once

#include <cstdint>

#include <immintrin.h>

#include "render/engine.h"

struct polygon_record;
struct engine_light_entry;

struct shadow_walker {
  std::int32_t current;
  std::int32_t next;
  std::int32_t next_row;  // the rounded y of the next point
  float px, py;           // the current point
  float slope;            // x per row of the edge current -> next
};

// One shadow outline of a light on the polygon, walked row by row.
struct shadow_scanner {
  const std::uint8_t* points;  // (x, y) f32 pairs
  std::int32_t count;
  shadow_walker left;   // steps backwards through the points
  shadow_walker right;  // steps forwards
  std::int32_t top_row;
  std::int32_t bottom_row;
  // Columns beyond the outline's x on either side (its rounded least and
  // greatest x, one column further out): no interval of it reaches them.
  std::int32_t min_column;
  std::int32_t max_column;
  shadow_scanner* next;
};

// A shadowed interval of the current row [start, end), from the scratch stack.
struct shadow_interval {
  std::int32_t start;
  std::int32_t end;
  shadow_interval* next;
};

// The memory of one drawing thread's span lighting: the light records and
// outline scanners from `top`, then the scratch stack of shadowed intervals
// (pointer and mark), all checked against `end` before they are written. The
// one-thread path takes the frame memory above the frame top.
struct span_light_memory {
  std::uint8_t* top;
  std::uint8_t* end;
  std::uint8_t* scratch_pointer;
  std::uint8_t* scratch_mark;
};

// The channel triples are kept in four lanes (the fourth 0) for the SIMD
// sums of the light segments.
struct light_record {
  // Position and radius side by side: one load a light for the light rows.
  alignas(16) float position[3];
  float radius;
  std::int32_t active;
  std::int32_t active_on_light_row;
  float inverse_radius;
  std::int32_t first_column;
  std::int32_t middle_column;
  std::int32_t last_column;
  alignas(16) float colour[4];
  alignas(16) float rising_base[4];
  alignas(16) float rising_slope[4];
  alignas(16) float falling_base[4];
  alignas(16) float falling_slope[4];
  // Chained by top row.
  shadow_scanner* outlines;
  shadow_interval* intervals;
  span_light_memory* memory;  // where the intervals are taken
  light_record* next;
};

struct span_light_state {
  float base[3];  // the base colour, channel multipliers included
  float brightness_resistance;
  light_record* lights;  // null: the polygon is lit by its base colour alone
  std::int32_t row_counter;
  std::int32_t forced;
  std::int32_t light_row;
  float q[4];  // the perspective terms of the last light row
  span_light_memory* memory;
  std::int32_t right_x;  // the right edge's rounded x at this row
  void (*project)(float out[2], const float point[3]);  // the projection hook
  void (*project_x4)(float out[4], const float x[4], const float z[4]);  // its four-point form, or null
};

// Base colour, row counter and forced flag; the light records of the
// polygon's light list (checked against the frame end before each is
// written) and the scratch stack behind them, in `memory` (null: the frame
// memory above the frame top).
void span_light__polygon_setup(span_light_state* s, const polygon_record* polygon, const float base[3],
                               std::int32_t first_row, span_light_memory* memory = nullptr);
// The drawing moves on by d rows.
inline void span_light__row_step(span_light_state* s, std::int32_t d) {
  const std::int32_t n = engine.light_interpolation_row_number;
  s->row_counter += d;
  if (s->row_counter > n) {
    s->row_counter %= n + 1;
    if (d > n) s->forced = 1;
  }
}
// Whether the light's first outline (they are chained by top row) has begun
// by row y: before that no outline can shadow the row.
inline bool span_light__outline_begun(const light_record* r, std::int32_t y) {
  return r->outlines != nullptr && r->outlines->top_row <= y;
}
// Row y between light rows from light r on: r's shadowed intervals (its
// active set and its outlines begun), then for each light after it its state
// of the last light row and, where its outlines have begun, its intervals;
// with the row terms P0..P3, the right edge's rounded x is right_x. One call
// a row, from the first light that has intervals to build.
void span_light__shadow_rows(light_record* r, std::int32_t y, const float p[4], std::int32_t right_x);
// A light row: the lights' chords and tents on the row's line and their
// shadowed intervals (s->right_x already set).
void span_light__light_row(span_light_state* s, std::int32_t y, const float left[3], const float right[3],
                           const float p[4]);
// Whether the light rows take up to eight lights a pass (the processor has
// AVX and the tests have not turned it off); both widths give the same values.
bool span_light__eight_lanes();
void span_light__allow_eight_lanes(bool allowed);
// Row y of a polygon with lights (s->lights set), with the row terms P0..P3
// and the right edge's rounded x; points(left, right) makes the camera points
// of the left and right edges, on a light row only (the rows between light
// rows do not read them). Inline: the span drawing calls it on every row, and
// on the rows between light rows only the shadowed intervals are rebuilt (for
// lights whose outlines have begun).
template <typename edge_points>
inline __attribute__((always_inline)) void span_light__lit_row_setup_by(span_light_state* s, std::int32_t y,
                                                                        edge_points points, const float p[4],
                                                                        std::int32_t right_x) {
  s->right_x = right_x;
  s->light_row = (s->forced != 0 || s->row_counter == 0) ? 1 : 0;
  s->memory->scratch_pointer = s->memory->scratch_mark;
  if (s->light_row != 0) {
    alignas(16) float left[4];
    alignas(16) float right[4];
    points(left, right);
    span_light__light_row(s, y, left, right, p);
    return;
  }
  for (light_record* r = s->lights; r != nullptr; r = r->next) {
    r->active = r->active_on_light_row;
    r->intervals = nullptr;
    if (r->active != 0 && span_light__outline_begun(r, y)) {
      span_light__shadow_rows(r, y, p, right_x);
      return;
    }
  }
}
// The same for any polygon, with the camera points given.
inline void span_light__row_setup(span_light_state* s, std::int32_t y, const float left[3], const float right[3],
                                  const float p[4], std::int32_t right_x) {
  if (s->lights == nullptr) {
    s->right_x = right_x;
    return;
  }
  span_light__lit_row_setup_by(
      s, y,
      [left, right](float l[4], float r[4]) {
        for (int c = 0; c < 3; ++c) {
          l[c] = left[c];
          r[c] = right[c];
        }
      },
      p, right_x);
}
// The light row parameters of columns [x, end): null on a light row (they
// are the pixels' own t, which the span loop computes), else the entries of
// the light interpolation row from column x, computed from the last light
// row's perspective terms.
const float* span_light__parameters(span_light_state* s, std::int32_t x, std::int32_t end);
// The row terms from which the span loop takes the light row parameters:
// null on a light row (they are the pixels' own t), else the terms Q0..Q3 of
// the last light row, which give the same values as
// span_light__parameters.
inline const float* span_light__row_terms(const span_light_state* s) { return s->light_row != 0 ? nullptr : s->q; }
// The shadowed intervals of a light's current row (for the tests).
inline const shadow_interval* span_light__intervals(const light_record* r) { return r->intervals; }

// The flat light of a polygon for the hardware engines; 1.
std::int32_t engine__polygon_light(float out[3], const polygon_record* polygon);

inline void span_light__min_to(std::int32_t* a, std::int32_t b) {
  if (b < *a) *a = b;
}

// The base colour in lanes (the fourth 0), as span_light__segment_lanes
// takes it.
inline __m128 span_light__base_lanes(const span_light_state* s) {
  return _mm_setr_ps(s->base[0], s->base[1], s->base[2], 0.0f);
}
// The light factors from column x on in lanes (base and slope against the
// light row parameter, the fourth lane 0) from the base colour's lanes; the
// column of the next break. Inline: the span drawing calls it at every light
// break.
inline __attribute__((always_inline)) std::int32_t span_light__segment_lanes(span_light_state* s, std::int32_t x,
                                                                             __m128 base_lanes, __m128* base,
                                                                             __m128* slope) {
  __m128 b = base_lanes;
  __m128 k = _mm_setzero_ps();
  std::int32_t nb = s->right_x;
  for (light_record* r = s->lights; r != nullptr; r = r->next) {
    if (r->active == 0) continue;
    const std::int32_t last_column = r->last_column;
    if (x >= last_column) {
      r->active = 0;
      continue;
    }
    const std::int32_t first_column = r->first_column;
    shadow_interval* i = r->intervals;
    if (x < first_column) {
      if (i != nullptr && i->start <= first_column && first_column < i->end) {
        span_light__min_to(&nb, i->end);
      } else {
        span_light__min_to(&nb, first_column);
      }
      continue;
    }
    const bool falling = x >= r->middle_column;
    if (__builtin_expect(i == nullptr, 1)) {
      // Unshadowed up to the light's last column (most visits): the side of
      // the tent at x, chosen without a branch.
      span_light__min_to(&nb, falling ? last_column : r->middle_column);
      b = _mm_add_ps(b, _mm_load_ps(falling ? r->falling_base : r->rising_base));
      k = _mm_add_ps(k, _mm_load_ps(falling ? r->falling_slope : r->rising_slope));
      continue;
    }
    while (i != nullptr && i->end <= x) i = i->next;
    r->intervals = i;
    if (i != nullptr && i->start <= x) {
      // Shadowed up to the interval's end: neither the middle nor the last
      // column changes anything within the shadow (the light is off beyond
      // its last column too).
      span_light__min_to(&nb, i->end);
      continue;
    }
    // Lit up to the next interval's start.
    if (i != nullptr) span_light__min_to(&nb, i->start);
    span_light__min_to(&nb, falling ? last_column : r->middle_column);
    b = _mm_add_ps(b, _mm_load_ps(falling ? r->falling_base : r->rising_base));
    k = _mm_add_ps(k, _mm_load_ps(falling ? r->falling_slope : r->rising_slope));
  }
  *base = b;
  *slope = k;
  return nb;
}
// Whether the light row parameter t = dx q0 / (dx q1 + q2), dx = x + q3, is
// finite at every column x of [x0, x1] (the span loop's operations): dx, the
// numerator and the denominator are each monotonic in x (every rounded step
// is), so denominators of one sign at both ends bound every one away from 0
// and the numerators' ends bound the rest. A light segment whose factors are
// the polygon's base colour with no slope then gives base + 0 x t = base at
// every pixel, which the span loop's constant factors give too.
inline bool span_light__parameter_finite(const float q[4], std::int32_t x0, std::int32_t x1) {
  const float dx0 = static_cast<float>(x0) + q[3];
  const float dx1 = static_cast<float>(x1) + q[3];
  const float d0 = dx0 * q[1] + q[2];
  const float d1 = dx1 * q[1] + q[2];
  const float n0 = __builtin_fabsf(dx0 * q[0]);
  const float n1 = __builtin_fabsf(dx1 * q[0]);
  const float a0 = __builtin_fabsf(d0);
  const float a1 = __builtin_fabsf(d1);
  const float least = a0 < a1 ? a0 : a1;
  const float most = n0 > n1 ? n0 : n1;
  // d0 d1 > 0: one sign, neither 0 (a product that underflows fails too);
  // most < least x 1e30 keeps every quotient below 1e30 (false for NaN).
  return d0 * d1 > 0.0f && most < least * 1.0e30f;
}
// Whether the factor lanes of every light record are zeros (of either
// sign; NaN is not): the light segments of the rows up to the next light row
// then all have the base colour's factors (give or take the sign of a zero)
// with no slope. Records inactive on the row keep lanes of earlier rows,
// which can only make the answer no.
inline bool span_light__lanes_zero(const span_light_state* s) {
  const __m128 zero = _mm_setzero_ps();
  __m128 any = zero;
  for (const light_record* r = s->lights; r != nullptr; r = r->next) {
    any = _mm_or_ps(any, _mm_or_ps(_mm_cmpneq_ps(_mm_load_ps(r->rising_base), zero),
                                   _mm_cmpneq_ps(_mm_load_ps(r->rising_slope), zero)));
    any = _mm_or_ps(any, _mm_or_ps(_mm_cmpneq_ps(_mm_load_ps(r->falling_base), zero),
                                   _mm_cmpneq_ps(_mm_load_ps(r->falling_slope), zero)));
  }
  return _mm_movemask_ps(any) == 0;
}
// Stores the first three lanes of v at out.
inline void span_light__store3(float out[3], __m128 v) {
  _mm_storel_pi(reinterpret_cast<__m64*>(out), v);
  _mm_store_ss(out + 2, _mm_movehl_ps(v, v));
}
// The light factors from column x on (base, slope per channel, against the
// light row parameter) and the column of the next break.
inline void span_light__segment(span_light_state* s, std::int32_t x, float base[3], float slope[3],
                                std::int32_t* next_break) {
  __m128 b;
  __m128 k;
  *next_break = span_light__segment_lanes(s, x, span_light__base_lanes(s), &b, &k);
  span_light__store3(base, b);
  span_light__store3(slope, k);
}
