// The span buffer: each polygon cut into one span per screen row and inserted
// into that row's x-sorted list, so that every pixel belongs to the nearest
// polygon entered so far. It draws nothing; span drawing walks the result.
#pragma once

#include <cstdint>

#include "render/engine.h"

// One run of columns [left x, right x] of one polygon on one row, with the
// depth w = perspective / camera z at both ends (larger is nearer).
struct engine_span {
  std::int32_t left_x;
  std::int32_t right_x;
  float left_w;
  float right_w;
  std::int32_t row;
  // Next span of the same row (greater x); also the free list's link.
  engine_span* row_link;
  // Next span of the same polygon.
  engine_span* polygon_link;
  // The field that points to this span in its polygon's chain.
  engine_span** back_link;
  // (right w - left w) x R[right x - left x], kept with the ends: the
  // depth line's step per column.
  float depth_step;
};

// Span records: from the free spans, else at the allocation top.
engine_span* memory__need_span();
void memory__give_back_span(engine_span* span);
void memory__give_back_new_span(engine_span* span);

// Scan-converts the polygon's clipped vertices and inserts its spans; new
// spans come from memory__need_span.
void span__insert_polygon(polygon_record* polygon);

// The depth of the span at column x, from its line:
// left w + (right w - left w) x R[right x - left x] x (x - left x).
float span__depth_at(const engine_span* span, std::int32_t x);

// 1 when a point at screen (x, y) and camera depth z is not hidden by the
// span buffer by more than 32 units.
std::int32_t engine__is_point_visible(std::int32_t x, std::int32_t y, float z);
