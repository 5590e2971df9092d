// engine__add_polygon: one face clipped, projected and entered into the span
// buffer and the draw list. Every byte it writes is checked against the
// frame end first.
#include "render/raster/add_polygon.h"

#include "render/engine.h"
#include "render/face.h"
#include "render/raster/clip.h"
#include "render/raster/span_buffer.h"

polygon_record* engine__add_polygon(face* source, const float* points, const float* projected, std::int32_t span_flag) {
  ++engine.polygons_submitted;
  std::uint8_t* p = memory__need_new_work_memory_pointer();
  if (engine.frame_end - p < static_cast<std::ptrdiff_t>(sizeof(polygon_record))) {
    engine_error_fatal("memory__need_new_work_memory_pointer: polygon work memory is full");
  }
  auto* polygon = reinterpret_cast<polygon_record*>(p);
  engine.allocation_top = p + sizeof(polygon_record);
  polygon->vertex_begin = reinterpret_cast<polygon_vertex*>(engine.allocation_top);
  polygon->vertex_end = polygon->vertex_begin;
  polygon->light_list = nullptr;
  polygon->face_texture = source->face_texture;
  polygon->ambient = source->ambient;
  polygon->brightness_resistance = source->brightness_resistance;
  polygon->transparency = source->transparency;
  polygon->span_chain = nullptr;
  polygon->next = nullptr;

  if (clip__face(polygon, source, points, projected) == 0) {
    return nullptr;
  }
  polygon->vertex_end = reinterpret_cast<polygon_vertex*>(engine.allocation_top);
  // Vertices are 28 bytes; spans and the next record hold addresses.
  const std::size_t misalignment = reinterpret_cast<std::uintptr_t>(engine.allocation_top) % alignof(engine_span);
  if (misalignment != 0) {
    const std::size_t pad = alignof(engine_span) - misalignment;
    if (static_cast<std::size_t>(engine.frame_end - engine.allocation_top) < pad) {
      engine_error_fatal("memory__need_new_work_memory_pointer: polygon work memory is full");
    }
    engine.allocation_top += pad;
  }

  if (span_flag != 0) {
    span__insert_polygon(polygon);
    if (polygon->span_chain == nullptr) {
      // Only spans of this polygon can lie above the frame top, and none
      // was kept; the frame top stays.
      return nullptr;
    }
  }
  memory__give_back_work_memory_pointer(engine.allocation_top);

  const float* normal = points + 3 * (source->normal_offset / 12);
  polygon->normal[0] = normal[0];
  polygon->normal[1] = normal[1];
  polygon->normal[2] = normal[2];

  if (span_flag != 0) {
    engine__append_polygon(polygon);
    ++engine.polygons_accepted;
  }
  return polygon;
}
