// The movement planning in whole ticks that the simple mover (positions)
// and the simple rotator (angles) share: how a span of ticks splits into
// accelerating, cruising and braking, and the per-axis rates for it.
#pragma once

#include <cstdint>

#include "core/vector.h"

// trunc(time / r + 0.5): the rounding of tick counts.
inline std::int32_t ticks_in(float time, float r) { return static_cast<std::int32_t>(time / r + 0.5f); }

// The split of a planned move and its coefficients.
struct tick_split {
  float fa, fb;  // accelerating and braking ticks
  float m, q;

  // One axis: `d` to cover, `step` the distance of one tick at the present
  // speed (speed * r); the acceleration per tick and the braking after it.
  void plan_axis(float d, float step, float r, float* acceleration, float* brake) const {
    const float p = (d - m * step) / q;
    *acceleration = p / (r * r);
    const float u = (fa * p + step) / (fb + 1.0f);
    *brake = -u / (r * r);
  }
};

// n ticks in all, a accelerating (at least 1), b braking (at least 0); n
// grows to a + b, and the ticks between cruise.
tick_split split_ticks(std::int32_t n, std::int32_t a, std::int32_t b, std::int32_t* accelerate_ticks,
                       std::int32_t* cruise_ticks, std::int32_t* brake_ticks);

// The constant acceleration that brings `current` to `wanted` in `time`
// (whole ticks of r, at least 1).
void speed_change_in_ticks(vector* acceleration, std::int32_t* ticks, float time, float r, const vector* wanted,
                           const vector* current);
