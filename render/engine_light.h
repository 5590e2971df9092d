// What the software engine reads of the lights on a polygon: per light its
// view position, radius and colour, copied in by the light code, and the
// screen shadow polygons that its casters throw on the face. Plain records
// that the light code lays in frame memory; the engine only reads them and
// includes no scene or light header.
#pragma once

#include <cstdint>
#include <cstring>

#include "core/vector.h"

// What the drawing reads of a light: where it is in the camera's
// coordinates this frame, how far it reaches and its colour.
struct engine_light {
  vector view_position;
  float radius;
  vector color;
};

// One light on one engine polygon this frame: the entry type of
// polygon_record::light_list.
struct engine_light_entry {
  engine_light light;
  engine_light_entry* next;
  // The first word of the last shadow polygon; null when unshadowed.
  std::uint8_t* last_shadow;
  // Shadow polygons follow, back to back: one pointer word pointing just past
  // the polygon's last point, then at least 3 points of two f32 (screen x, y).
};

// The first shadow polygon of an entry (directly behind the record).
inline std::uint8_t* engine_light_first_shadow(engine_light_entry* r) { return reinterpret_cast<std::uint8_t*>(r + 1); }
// The end of a shadow polygon (its first word); the points may follow it at
// any 4-byte alignment, so words are read and written by memcpy.
inline std::uint8_t* shadow_polygon_end(const std::uint8_t* polygon) {
  std::uint8_t* end;
  std::memcpy(&end, polygon, sizeof end);
  return end;
}
inline void shadow_polygon_set_end(std::uint8_t* polygon, std::uint8_t* end) { std::memcpy(polygon, &end, sizeof end); }
inline const std::uint8_t* shadow_polygon_points(const std::uint8_t* polygon) { return polygon + sizeof(std::uint8_t*); }
// Bytes of a screen shadow polygon of n points.
constexpr std::int64_t shadow_polygon_size(std::int64_t n) { return std::int64_t(sizeof(std::uint8_t*)) + 8 * n; }
