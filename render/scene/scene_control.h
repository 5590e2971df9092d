// The scene control: the one global object of the renderer. It owns the
// memories from which scenes and frames are served, the texture device, the
// active scene, the lists of one frame and the frame driver that walks the
// rooms visible from a camera and draws them. Game thread only.
// The light and shadow passes it calls are render/scene/scene_light.h's.
#pragma once

#include <cstdint>

#include "core/chain_pool.h"
#include "core/memory_free.h"
#include "core/memory_movable.h"
#include "core/memory_simple.h"
#include "render/render_hooks.h"  // scene_control_hooks
#include "render/scene/room.h"

struct camera;
struct piece;
struct scene_light;

// A loaded scene: its rooms, windows, pieces and lights, built in place.
struct scene_record {
  std::uint32_t room_count;
  room* rooms;
  std::uint32_t window_count;
  room_window_record* windows;
  std::uint32_t piece_count;
  piece* pieces;
  std::uint32_t piece_slots;  // the array's length (skipped objects leave slots)
  std::uint32_t light_count;
  scene_light* lights;
};

struct scene_control_class {
  scene_record* active_scene;
  memory_simple frame_memory;
  memory_simple scratch_memory;
  memory_simple* static_light_memory;  // A or B
  memory_simple static_light_a;
  memory_simple static_light_b;
  memory_free scene_pool;
  memory_movable texture_store;
  const vector* light_position;
  float light_radius;
  std::uintptr_t touched_rooms;  // chains on `chains`
  std::uintptr_t visited_rooms;
  std::uintptr_t frame_lights;
  std::uintptr_t room_lights;
  scene_light* current_light;
  float moving_out_threshold;  // 0.15
  chain_pool chains;
  scene_control_hooks hooks;

  void init();
  void release();
  void set_scene(scene_record* scene);
  void clear_scene() { active_scene = nullptr; }
  scene_record* get_scene();

  // One frame seen by the camera (clip mode 2).
  void project_by_camera(camera* c);
  // The depth-first walk through open windows from the camera's room, then
  // the drawing of every room found in order of first visit.
  void find_visible_rooms();
  // While a room is drawn: a moving piece and a light for this frame.
  void project_dynamic_object(piece* p);
  void add_frame_light(scene_light* light);
  void add_room_light(scene_light* light);
  void precalculate_static_light_effect();
  void delete_static_light_effect();

  // The first window through which the point moving from P0 (at t0) to P1
  // (at t1) leaves its room: the room behind it, the time, and P1 moved to
  // the crossing point. *out_room = null when it leaves through none.
  void moving_out_from_room(room** out_room, float* out_time, const place* p0, float t0, vector* p1, float t1);
};

extern scene_control_class scene_control;

// Enters a static piece (flag 0x4) into its room and every room that it
// reaches through open windows. While a scene loads.
void room_reach_sphere(piece* p);
// Links `point` with point n of every room that a sphere of radius r moving
// from P0 to P1 reaches through open windows (not P0's own room).
void room_reach_sweep(std::int32_t n, connect_point* point, const place* p0, float r, const vector* p1);
