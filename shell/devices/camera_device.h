// The camera device that a unit embeds to draw the world: its camera with
// the owner's placement, zoom and ambient colour, drawn once per frame at the
// frame's target time by its own timed event, with an optional notice 5 ms of
// game time earlier. The frame itself is the scene control's (camera::render).
#pragma once

#include <cstdint>

#include "core/connect.h"
#include "core/placement.h"
#include "render/scene/camera.h"
#include "render/scene/room.h"
#include "schedule/event_control.h"
#include "shell/shell_hooks.h"  // camera_device_hooks

// Game time (ms) by which the pre-draw notice comes before the drawing.
constexpr float camera_pre_draw_lead = 5.0f;

struct camera_device {
  owner_callback owner;  // receives {428} and {429, 5.0}; the owner fills it
  std::int32_t enabled;  // the owner switches it; nothing is drawn while 0
  connect_point loop_point;  // event_loop_user; linked with the event control
  timer_user_record timer_user;  // event_connect; of the mode at init
  std::int32_t draw_pending;
  std::int32_t pre_draw_wanted;  // the owner sets it for the pre-draw notice
  std::int32_t pre_draw_pending;
  std::int32_t placement_valid;
  std::int32_t position_set;
  camera view;
  placement where;  // the view's position and axes in the world
  float zoom;
  std::int32_t ambient_set;
  float ambient[3];

  void init();
  void release();
  void set_position(const place* at);
  // Clip rectangle over the whole engine screen and focus from the zoom.
  void set_zoom(float value);
  void refresh_projection();
  // Axis z along the direction, y towards the hint ((0, 1, 0) for set_axes);
  // a degenerate direction keeps the axes held so far.
  void set_axes(const vector* direction);
  void set_placement(const vector* direction, const vector* hint);
  void set_ambient(float r, float g, float b);
  std::int32_t get_clip_description(clip_description* out);
  // The drawing at the draw event.
  void draw();

  static std::int32_t event_loop_user(connect_point* point, command* cmd);
  static std::int32_t event_connect(timer_user_record* user, command* cmd);
};
