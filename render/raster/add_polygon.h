// The entry of a face into the frame: clipped against the near plane and the
// screen, projected, and (with the span flag) entered into the span buffer
// and the draw list. It draws nothing itself.
#pragma once

#include <cstdint>

#include "render/engine.h"

struct face;

// Clips and projects the face (points: the piece's camera-space points, three
// floats each; projected: its screen points, two floats each; both indexed by
// the face's vertex byte offsets / 12). With the span flag the polygon also
// enters the span buffer and the draw list. Null when nothing stays visible.
polygon_record* engine__add_polygon(face* source, const float* points, const float* projected, std::int32_t span_flag);
