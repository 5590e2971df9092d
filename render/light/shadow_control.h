// The shadow records of one light: every face group that the light touches
// gets a piece_shadow_info saying whether it casts, whether it receives, where
// its sphere lies from the light and, for a caster, the outline of its lit
// part. shadow_control keeps the records in four lists by role, one set made
// per frame and one for a static light's precalculation; casters are matched
// with the receivers they may darken. The projection onto faces is
// render/light/shadow_projection.h's.
#pragma once

#include <cstddef>
#include <cstdint>

#include "core/vector.h"

struct face_group;
struct piece;
struct room;
struct scene_light;
struct face_static_shadow_info;

// Record flags.
namespace shadow_flag {
constexpr std::uint32_t receiver = 1;
constexpr std::uint32_t no_outline = 2;
constexpr std::uint32_t light_inside = 4;
constexpr std::uint32_t lit_not_receiver = 8;
constexpr std::uint32_t static_receiver = 16;  // receiver when visible
constexpr std::uint32_t static_lit = 32;       // lit, not a receiver
}  // namespace shadow_flag

// Frame face flag bits of the light passes (beside face_handled and
// face_submitted of the piece).
constexpr std::uint8_t face_lit = 4;
constexpr std::uint8_t face_lit_with_polygon = 8;
// Frame group flag: the group has a record for the current light.
constexpr std::uint8_t group_has_shadow_info = 2;

// An outline holds at most this many points; a longer one is not made and
// its group casts no shadow.
constexpr std::uint32_t outline_capacity = 1024;

struct piece_shadow_info {
  face_group* group;
  std::uint8_t* group_byte;
  std::uint32_t flags;
  piece* owner;
  vector to_group;  // group centre - light position
  vector cone_centre;
  float cone_radius;
  float group_radius;
  float distance_squared;
  std::uintptr_t casters;  // chain of the records that may shadow this one
  std::uint32_t outline_count;
  vector* outline;  // relative to the light
  piece_shadow_info* next;
  // Static records only.
  std::uint32_t group_index;
  face_static_shadow_info* face_infos;
  vector stored_cone_centre;  // world orientation
  std::uint32_t* outline_vertices;  // byte offset of each outline point
  std::uint64_t taken;  // the static light pass that last took it (0 none)
};
// A record made per frame stops before the static fields.
constexpr std::size_t dynamic_shadow_info_size = offsetof(piece_shadow_info, group_index);

struct shadow_list {
  piece_shadow_info* first;
  piece_shadow_info* last;
};

struct shadow_control_class {
  scene_light* light;
  const vector* light_position;
  float facing_threshold;  // 0.5
  float plane_offset;      // 0.1
  float light_plane_offset;  // 0.1
  char* mark;
  shadow_list lists[4];
  shadow_list static_lists[4];
  // Bytes to reserve for one face's projected shadows.
  std::int64_t received_size;

  void begin(scene_light* l);
  void end();
  void clear_lists();
  void clear_static_lists();
  void append(piece_shadow_info* r);
  void append_static(piece_shadow_info* r);
  void close_lists();
  void close_static_lists();
  void clear_marks();
  void clear_static_marks();
  // The static record of the group; E3093 when there is none.
  piece_shadow_info* add_static_shadowing_piece_by_searching(const face_group* group);
};

extern shadow_control_class shadow_control;

// The role list of a record: 0 lit only, 1 casts, 2 receives, 3 both.
inline std::uint32_t shadow_role(std::uint32_t flags) {
  return ((flags & shadow_flag::receiver) ? 2u : 0u) + ((flags & shadow_flag::no_outline) ? 0u : 1u);
}

// Per frame, for the current light: the piece's groups (camera space).
void piece_add_shadow_infos(piece* p, room* r);
void group_add_shadow_info(piece* p, std::uint32_t group_index, room* r);
// The static precalculation (world space); the records found or made are
// appended to *chain and counted in *count (the room's static effect).
void piece_add_static_shadow_infos(piece* p, room* r, std::uintptr_t* chain, std::uint32_t* count);
// The outlines of the casters (lists 1 and 3) of the dynamic set, and of the
// static set in world space with their vertex offsets.
void create_outlines();
void create_static_outlines();
// Per frame for a static light: the listed static casters' outlines in
// camera space when a moving receiver may read them (else the outlines are
// null; their reservations are the caller's); a static record's role and
// casters for this frame, and its group centre and view cone in camera space
// (needed only where it is matched with a moving record).
void outlines_to_camera();
void refresh_static(piece_shadow_info* r);
void static_record_to_camera(piece_shadow_info* r);
// Match modes: 0 R shadows C, 1 C shadows R, 2 both.
void match_shadow_casters(piece_shadow_info* r, piece_shadow_info* first, std::int32_t mode);
// The outline walk over one group's lit faces (face byte bit face_lit): the
// vertex offsets of its points into `offsets` (room for outline_capacity) and
// their count; 0 when the group has no outline edge, when the outline would
// exceed outline_capacity points, or when the walk loops without closing.
std::uint32_t walk_outline(const piece* p, std::uint32_t group_index, std::uint32_t* offsets);

// The shadow pass's defaults (0.5, 0.1, 0.1).
void shadow_control_set_defaults(float a, float b, float c);
