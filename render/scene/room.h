// Rooms (cells) and room windows (convex portals between two rooms): the
// records, their plane geometry, the point and sphere tests against a window,
// the sphere search that links a unit into the rooms around a place, and the
// sphere visibility walks over this frame's view window lists.
// The visible-room traversal that fills those lists is not here.
#pragma once

#include <cstdint>

#include "core/connector8.h"
#include "core/vector.h"

struct piece;
struct scene_light;
struct room;
struct placement;

// A position in a room.
struct place {
  vector position;
  room* in_room;
};

// A loaded window needs three vertices for its plane.
constexpr std::uint32_t room_window_minimum_vertices = 3;
// The traversal keeps one sign bit per edge beside its in-front bit.
constexpr std::uint32_t room_window_maximum_vertices = 31;

struct room_window_record {
  // Flags.
  static constexpr std::uint32_t side_a = 1;    // passable from room A's side this frame
  static constexpr std::uint32_t side_b = 2;    // passable from room B's side this frame
  static constexpr std::uint32_t accepted = 8;  // accepted by this frame's traversal
  static constexpr std::uint32_t closed = 16;

  std::uint32_t flags;
  room* room_a;
  room* room_b;
  std::uint32_t vertex_count;
  vector* geometry;          // normal, centre, then the vertices (world)
  vector* view_geometry;     // the same in camera coordinates (frame memory)
  vector* edge_planes;       // unit edge plane normals, pointing inwards (world)
  vector* view_edge_planes;  // planes through the eye apex and each edge, pointing outwards
  float radius;
  vector view_cone_centre;
  float view_cone_radius;
  std::uintptr_t stamp;      // the camera whose view fields these are; 0 = none this frame
  room_window_record* view_link;
  room_window_record* onward_link;  // next window in a room's onward list
  room_window_record* light_link;

  const vector* normal() const { return &geometry[0]; }
  const vector* centre() const { return &geometry[1]; }
  const vector* vertices() const { return geometry + 2; }

  // Ends in E3044 when a loaded window has fewer than three vertices.
  static void check_vertex_count(std::int64_t count);
  // The vertex and edge plane arrays must exist; E3044 below three vertices.
  void init();
  void build_plane();
  void set_open(std::int32_t open) {
    if (open)
      flags &= ~closed;
    else
      flags |= closed;
  }
  room* other_room(const room* seen_from) const { return seen_from == room_a ? room_b : room_a; }
  float plane_distance(std::int32_t use_view, const vector* point) const;
  // 1 when the point lies in the prism over the polygon (on a side counts).
  std::int32_t contains_point(const vector* point) const;
  // The sphere (camera coordinates) against the view planes of this frame.
  std::int32_t sphere_in_view(const vector* centre, float radius) const;
  // The view edge planes through the apex (view_edge_planes must exist):
  // plane i = (V'i - apex) x (V'i+1 - apex).
  void build_view_edge_planes(const vector* apex);
  // The view cone: the view centre and radius scaled to distance 100.
  void build_view_cone();
  // Traversal (render/scene/traversal.cpp): the sign code of a camera-space
  // point against this window's view planes, and whether window b can be
  // seen through this one.
  std::uint32_t point_code(const vector* p) const;
  std::uint32_t full_code() const;
  std::int32_t overlaps(const room_window_record* b) const;
};

// The windows with which every onward path of this frame from the camera's
// room into a room ends: walking back from the room over rooms with one view
// window each, the windows passed (windows[0] enters the room) and the room
// where the walk stopped (the camera's room, or one with more view windows).
// A sphere in the room is reached exactly when each window shows it and the
// start room is reached. Only for the frame whose traversal made the lists.
struct room_view_path {
  static constexpr std::uint32_t longest = 32;
  room* start;  // null: no path enters the room
  std::uint32_t count;
  room_window_record* windows[longest];
};

struct room {
  std::uint32_t piece_count;
  piece** pieces;
  std::uintptr_t piece_chain;  // while loading
  std::uint32_t light_count;
  scene_light** lights;
  std::uint32_t window_count;
  room_window_record** windows;
  std::uintptr_t window_chain;  // while loading
  std::uintptr_t dynamic_pieces;
  std::uint32_t drawn;
  connector8 connector;
  std::uintptr_t visit;  // 1 during a sphere search; the camera during a frame
  std::uintptr_t searched;  // the sphere query (room_new_search) that last searched the room
  room_window_record* view_windows;
  room_window_record* onward_windows;  // this frame's windows by which the traversal left the room
  room_window_record* light_windows;

  void init();
  void release();
  void add_piece(piece* p);
  void add_window(room_window_record* w);
  void pieces_to_array();
  void windows_to_array();

  // The frame (render/scene/scene_control.cpp).
  void project();
  void add_dynamic_piece(piece* p);
  void select_visible_faces();
  void end_frame();

  // The sphere (camera coordinates) and its view cone, standing in this room.
  std::int32_t is_sphere_visible(const vector* centre, float radius, const vector* cone_centre, float cone_radius);
  // The same answer with this room's view path, found once for many spheres
  // (the groups of a piece); the window into the room is tested first.
  std::int32_t is_sphere_visible(const vector* centre, float radius, const vector* cone_centre, float cone_radius,
                                 const room_view_path* path);
  // This room's view path in this frame's view lists; longer than a path
  // holds (or lists in a cycle): no windows, the search from the camera's
  // room to this room.
  void find_view_path(room_view_path* path);
  std::int32_t is_sphere_visible_through_windows(const vector* centre, float radius, const vector* cone_centre,
                                                 float cone_radius);
  std::int32_t is_sphere_lit_through_windows(const vector* centre, float radius, const vector* cone_centre,
                                             float cone_radius);
  // Whether the sphere is seen from this room back to `target` through the
  // windows of the rooms' view (or light) window lists; each room is searched
  // once (one query stamp), whatever the number of paths through it. The view
  // lists are searched the other way, from the camera's room out along the
  // onward lists towards this room: the same windows and tests, so the same
  // answer, but a sphere that the windows near the camera do not show is
  // given up there instead of after every room that can see it from behind.
  std::int32_t sphere_reaches(const vector* centre, float radius, const vector* cone_centre, float cone_radius,
                              std::int32_t light_lists, const room* target);
};

// A stamp of its own for one query over rooms (the sphere visibility and
// lit-through walks), so that each room is searched at most once per query:
// a counter. When it wraps, the active scene's rooms forget their stamps
// first (a scene made active forgets them too, room_clear_searches).
std::uintptr_t room_new_search();
void room_clear_searches(room* rooms, std::uint32_t count);
// The counter's last stamp (tests: a wrap without 2^64 queries).
void room_set_last_search(std::uintptr_t stamp);

// The sphere against this frame's camera clip window: cone overlap and view planes.
std::int32_t sphere_in_camera_view(const vector* centre, float radius, const vector* cone_centre, float cone_radius);

// Links `point` both ways with point n of every room reached from the place's
// room through open windows within the radius (not the place's own room).
// n = -1 links nothing.
void connect_to_rooms_in_sphere(std::int32_t n, connect_point* point, const place* where, float radius);
