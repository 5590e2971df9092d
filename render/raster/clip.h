// Clipping and projection of one face into a convex screen polygon: the near
// stage, the row (vertical) and column (horizontal) stages, every attribute
// cut perspective-correctly. It allocates only the output vertices.
#pragma once

#include <immintrin.h>

#include <cstdint>

#include "render/engine.h"

struct face;

// The most vertices that the stages can give one face: the near stage feeds
// at most six edges, the vertical stage two vertices an edge, the horizontal
// stage two vertices an edge again.
constexpr std::int32_t clip_intermediate_vertices = 16;
constexpr std::int32_t clip_max_vertices = 2 * clip_intermediate_vertices;

// Clips the face into vertices written from the polygon's vertex begin; the
// engine's allocation top moves past each written vertex, checked against
// the frame end. Returns the vertex count.
std::int32_t clip__face(polygon_record* polygon, const face* source, const float* points, const float* projected);

// Half-to-even rounding of a single, as the engine's comparisons use it:
// lrintf in the default rounding mode, without the library call.
inline long clip__round(float value) { return _mm_cvtss_si64(_mm_set_ss(value)); }
