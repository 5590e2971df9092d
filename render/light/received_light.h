// One light on one engine polygon this frame: the light, the next entry of
// the polygon's light list, and the screen-space shadow polygons that its
// casters throw on the face. Written by the shadow projection, read by the
// span lighting and the hardware engines' flat light. No drawing here.
#pragma once

#include <cstdint>
#include <cstring>

struct scene_light;

// The entry type of polygon_record::light_list.
struct engine_light_entry {
  scene_light* light;
  engine_light_entry* next;
  // The first word of the last shadow polygon; null when unshadowed.
  std::uint8_t* last_shadow;
  // Shadow polygons follow, back to back: one pointer word pointing just past
  // the polygon's last point, then at least 3 points of two f32 (screen x, y).
};
using received_light = engine_light_entry;

// The first shadow polygon of an entry (directly behind the record).
inline std::uint8_t* received_light_first_shadow(received_light* r) { return reinterpret_cast<std::uint8_t*>(r + 1); }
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
