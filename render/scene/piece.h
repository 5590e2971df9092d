// Pieces: polyhedra of textured faces in local coordinates, placed in a room,
// their faces and face groups; the geometry build after loading, cloning and
// the setters, and the per-frame projection and face submission to the
// software engine. Textures, lights and shadows are not here.
#pragma once

#include <cstdint>

#include "core/placement.h"
#include "core/vector.h"
#include "render/face.h"

struct room;
struct room_view_path;
struct texture;
struct polygon_record;

// Bytes between two points of a piece: corner and normal offsets are
// index x 12 into the point arrays.
constexpr std::uint32_t piece_point_stride = sizeof(vector);
static_assert(piece_point_stride == 12);


struct face_group {
  std::int32_t centre;  // byte offset of the centre point (while building: 0 closed, -1 open)
  float radius;
  std::uint32_t face_count;
  std::uint32_t first_face;
  face* faces;
};

// Piece flag bits.
namespace piece_flag {
constexpr std::uint32_t view_placement_made = 0x1;
constexpr std::uint32_t projected = 0x2;
constexpr std::uint32_t static_room_piece = 0x4;
constexpr std::uint32_t hidden = 0x8;
constexpr std::uint32_t no_static_collision = 0x10;
constexpr std::uint32_t casts_no_shadow = 0x20;
constexpr std::uint32_t casts_shadows = 0x40;
constexpr std::uint32_t receives_shadows = 0x80;
constexpr std::uint32_t lit_both_sides = 0x100;
constexpr std::uint32_t position_only = 0x400;
constexpr std::uint32_t camera_space = 0x800;
constexpr std::uint32_t blended = 0x1000;
constexpr std::uint32_t additive = 0x2000;
constexpr std::uint32_t flat_light_pass = 0x4000;
constexpr std::uint32_t hardware_only = 0x8000;
constexpr std::uint32_t no_depth_test = 0x100000;
constexpr std::uint32_t point_visibility = 0x200000;
constexpr std::uint32_t transparent = blended | additive | flat_light_pass;
constexpr std::uint32_t constructed = casts_shadows | receives_shadows;
}  // namespace piece_flag

// Face flag byte bits.
constexpr std::uint8_t face_handled = 1;
constexpr std::uint8_t face_submitted = 2;

struct piece {
  std::uint32_t vertex_count;
  std::uint32_t normal_count;
  vector* points;       // vertices, group centres, face normals
  vector* view_points;  // this frame, camera coordinates
  std::uint32_t face_count;
  face* faces;
  std::uint8_t* face_flags;     // this frame: a byte per face, then per group
  polygon_record** face_ids;    // this frame: the engine's polygon of each face
  std::uint32_t group_count;
  face_group* groups;
  std::uint8_t* group_flags;
  float radius;
  room* in_room;
  placement place;           // local to world
  placement view_placement;  // this frame: local to camera
  std::uint32_t flags;
  float transparency;

  void init();
  // After loading; 1, or 0 when no usable group or face remains.
  std::int32_t build_geometry();
  void transform_placement(const placement* p) { placement::rotate_axes(&place, p); }
  piece* clone() const;
  void destroy();
  void set_ambient(const vector* colour);
  void add_ambient(const vector* colour);
  void set_brightness_resistance(float value);
  void set_transparency(float value);
  std::int32_t is_transparent() const { return (flags & piece_flag::transparent) ? 1 : 0; }

  // Per frame.
  void make_view_placement();
  void make_world_placement();
  void make_view_points();
  void make_face_flags();
  void project(room* r);
  void select_visible_faces();
  void draw_transparent();
  void end_frame();

  const vector* point_at(std::uint32_t offset) const { return points + offset / piece_point_stride; }
  const vector* normal_of(std::uint32_t face_index) const {
    return point_at(faces[face_index].normal_offset);
  }
  const vector* centre_of(std::uint32_t group_index) const { return point_at(std::uint32_t(groups[group_index].centre)); }
  std::uint32_t face_index(const face* f) const { return std::uint32_t(f - faces); }

 private:
  void project_group(std::uint32_t group_index, room* r, const room_view_path* path);
  void submit_face(std::uint32_t face_index);
};

// The number of points a piece's point array is made for.
inline std::int64_t piece_point_capacity(std::int64_t vertex_count, std::int64_t face_count) {
  return vertex_count + 2 * face_count;
}
