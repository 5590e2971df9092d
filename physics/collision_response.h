// The new speeds of two bodies at the moment of their contact: the bounce
// that reflects the approach along the normal, the slide that only removes
// it, and the test between them, all in the frame of the two bodies'
// mass-weighted common speed. Stateless; a side may compute its own answer
// through a callback point. Speeds are units per ms; N points from A to B.
#pragma once

#include <cstdint>

#include "core/connect.h"
#include "core/vector.h"
#include "physics/force_record.h"

// Components whose magnitude is below it become 0.0.
constexpr float response_snap_limit = 1e-10f;

void response_snap(vector* v);
// along = (v . N) N, rest = v - along, both snapped.
void split_along_normal(vector* along, vector* rest, const vector* v, const vector* n);
// 1 with the common speed in out; 0 (out untouched) when both masses are negative.
std::uint32_t response_common_speed(vector* out, const vector* v1, const vector* v2, float m1, float m2);
// v shortened by amount (friction), never reversed.
void reduce_speed(vector* out, const vector* v, float amount);
// v - t s N with t the response tolerance.
void push_off(vector* out, const vector* v, const vector* n, float s);
// One side of a bounce; `callback` (may be null) gets 406 and writes out.
void bounce_side(vector* out, const vector* v, float friction, float g, const vector* n, float s,
                 connect_point* callback);
void slide_side(vector* out, const vector* v, float friction, const vector* n, float s, connect_point* callback);
void bounce_response(vector* a_out, vector* b_out, const vector* va, const vector* vb, const mass_record* ma,
                     const mass_record* mb, const vector* n, connect_point* callback_a, connect_point* callback_b);
void slide_response(vector* a_out, vector* b_out, const vector* va, const vector* vb, const mass_record* ma,
                    const mass_record* mb, const vector* n, connect_point* callback_a, connect_point* callback_b);
// 1 when the predicted speeds do not part the bodies: (pb - pa) . N < t / 16.
std::uint32_t is_resting_contact(const vector* pa, const vector* pb, const vector* n);
