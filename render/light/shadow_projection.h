// The projection of the casters' outlines onto the receivers' lit faces: per
// frame, each lit face with an engine polygon gets a received_light with its
// screen shadow polygons; for a static light the shadows of static pieces on
// static pieces are projected once into face_static_shadow_info records in
// world space and only brought to the screen each frame. A face that a static
// caster covers wholly gets nothing from that light.
#pragma once

#include <cstdint>

#include "core/vector.h"
#include "render/light/received_light.h"

struct piece_shadow_info;

// One lit face of a static receiver for one static light (static light
// memory). Stored polygons follow: an end word, then at least 3 world points
// of 3 x f32 on the face's plane.
struct face_static_shadow_info {
  face_static_shadow_info* next;
  std::uint32_t face;  // index within the face group
  std::int32_t size;   // bytes the stored polygons need once on the screen
  std::uint8_t* last_shadow;
};

// Points that clipping may add to one polygon beyond its outline's points:
// the slab between the face and the light and the near plane each cut a
// convex outline at most twice (two points) and the near plane once more.
constexpr std::int64_t shadow_clip_allowance = 3;
// Points that the near plane may add to a stored (already slab-clipped) polygon.
constexpr std::int64_t shadow_near_allowance = 1;

// The bytes reserved per face: the record, then per caster of n outline
// points an end word and its screen (2 x f32) or stored (3 x f32) points.
// The casters share the reservation; a polygon that does not fit in what is
// left of it (a non-convex outline cut many times) is left out.
constexpr std::int64_t received_start() { return std::int64_t(sizeof(received_light)); }
constexpr std::int64_t caster_reservation(std::int64_t n) {
  return std::int64_t(sizeof(std::uint8_t*)) + 2 * std::int64_t(sizeof(float)) * (n + shadow_clip_allowance);
}
constexpr std::int64_t static_received_start() { return std::int64_t(sizeof(face_static_shadow_info)); }
constexpr std::int64_t static_caster_reservation(std::int64_t n) {
  return std::int64_t(sizeof(std::uint8_t*)) + 3 * std::int64_t(sizeof(float)) * (n + shadow_clip_allowance);
}
// The screen bytes of a stored polygon of n points.
constexpr std::int64_t stored_screen_size(std::int64_t n) {
  return std::int64_t(sizeof(std::uint8_t*)) + 2 * std::int64_t(sizeof(float)) * (n + shadow_near_allowance);
}

void project_dynamic_shadows();
void project_static_light_shadows();
void project_static_shadows();

// The overlap test of a stored polygon (points of 3 x f32 on the face's plane)
// with the face of corners P (3 or 4) seen from the light L: 1 when it meets
// the face; *full = 1 when it covers the face wholly.
std::int32_t shadow_polygon_meets_face(const std::uint8_t* points, std::int32_t count, const vector* corners,
                                       std::int32_t corner_count, const vector* light, std::int32_t* full);
