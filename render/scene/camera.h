// The camera: a placement from world to camera coordinates, the eye and its
// room, the focus and near distance, the clip rectangle with its clip window,
// and the projection of camera-space points onto the engine screen.
// The frame itself (traversal, drawing) is the scene control's.
#pragma once

#include <cstdint>

#include "core/placement.h"
#include "render/engine.h"
#include "render/scene/room.h"

struct camera {
  static constexpr std::uint32_t no_clip = 1;
  static constexpr std::uint32_t rectangle_clip = 2;

  placement view;  // world to camera
  vector view_point;
  room* in_room;
  float focus;
  float inverse_focus;
  float near_distance;
  float z_clip_ratio;
  room_window_record clip_window;
  vector clip_geometry[6];  // normal, centre, four vertices (camera coordinates)
  std::uint32_t clip_mode;
  float rectangle[4];         // x0, y0, x1, y1 relative to the centre, y upwards
  float screen_rectangle[4];  // x0, y0, x1, y1 on the screen, y downwards, even
  float centre_x, centre_y;

  void init();
  void release() {}
  void set_position(const place* where);
  void get_position(placement* out) const;
  void insert_to_room();
  void set_focus(float f);
  void set_clipping_in_z_ratio(float ratio);
  void build_clip_mode(std::uint32_t mode);
  void build_room_window_for_clip();
  void set_room_window_for_clip();
  void set_clip_by_focus();
  room_window_record* get_room_window();
  void set_rectangle_clip(std::int32_t x0, std::int32_t y0, std::int32_t x1, std::int32_t y1, std::int32_t cx,
                          std::int32_t cy);
  void get_clip_description(clip_description* out) const;
  void render();

  void project_point(vector* out, const vector* p) const {
    const float k = focus / p->z;
    *out = vector{k * p->x + centre_x, centre_y - k * p->y, p->z};
  }
  void project_point_2d(float* out, const vector* p) const {
    const float k = focus / p->z;
    out[0] = k * p->x + centre_x;
    out[1] = centre_y - k * p->y;
  }
  // Two floats per point; slots of points nearer than the near distance are
  // left as they were.
  void project_points_2d(float* out, const vector* points, std::int32_t count) const {
    for (std::int32_t i = 0; i < count; ++i)
      if (points[i].z >= near_distance) project_point_2d(out + 2 * i, &points[i]);
  }
  std::int32_t test_near_clip(const vector* p) const { return p->z < near_distance ? 1 : 0; }
};

// project_points_2d with this frame's active camera.
void project_points_by_active_camera(float* out, const vector* points, std::int32_t count);
// The software engine's projection hook (engine_hooks::project_point): the
// active camera's projection of one camera-space point.
void engine_projection_by_active_camera(float out[2], const float point[3]);
// Its x of four points in lanes (engine_hooks::project_x4).
void engine_projection_x4_by_active_camera(float out[4], const float x[4], const float z[4]);
// Fills the hardware engines' seams of the camera at start: the camera
// record around each render, the active camera's view (near distance and
// focus) and the frame's hooks of the chosen engine (camera_hardware.cpp).
void camera_register_hardware();
inline std::int32_t point_nearer_than(const vector* p, float z) { return p->z < z ? 1 : 0; }
