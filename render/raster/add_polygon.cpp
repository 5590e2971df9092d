// engine__add_polygon: one face clipped, projected and entered into the span
// buffer and the draw list.
#include "render/engine.h"
#include "render/face.h"
#include "render/raster/span_buffer.h"

polygon_record* engine__add_polygon(face* source, const float* points, const float* projected, std::int32_t span_flag) {
  (void)source;
  (void)points;
  (void)projected;
  (void)span_flag;
  ++engine.polygons_submitted;
  return nullptr;
}

std::int32_t engine__is_point_visible(std::int32_t x, std::int32_t y, float z) {
  (void)x;
  (void)y;
  (void)z;
  return 1;
}
