// The OpenGL engine's control: its rendering context, made and used on the
// game thread on the main window resized to the resolution, the light map's
// size, and the frame's clear and swap. Drawing the polygons and the light
// map is the engine's other part. Game thread; the display requests of
// switching on and off wait for the window thread.
#pragma once

#include <cstdint>

#include "platform/opengl_link.h"
#include "render/render_hooks.h"  // hardware_active_camera_view

struct opengl_interface {
  std::uint32_t on;  // 1 between switch-on (library present) and switch-off
  std::uint32_t size_set;
  std::int32_t light_map_width;
  std::int32_t light_map_height;

  void init();
  void shutdown();
  void switch_on();
  void switch_off();
  void set_size(std::int32_t width, std::int32_t height);
  // 8 .. the display width, else fatal (E3016).
  void set_light_map(std::int32_t width);
  // Called only while on. The frame begins with the clear, the viewport of
  // the window's client size and, with an active camera, the frustum of the
  // light map's view.
  void frame_begin();
  void frame_end();
  // Lays the software engine's screen over the frame in tiles of 64 x 64:
  // the frame times twice the light map's colour.
  void draw_light_map();
  static std::int32_t is_available() { return 1; }
};

struct opengl_engine_state {
  host_device_context* dc;
  int saved_dc;
  host_gl_context* context;
  std::int32_t display_width, display_height;
  // The frustum's edges at the near distance: the software engine's light
  // map pixels (i - 0.5 .. i + 0.5 round the centre at half the width and
  // height) fill the viewport.
  float frustum_left, frustum_right, frustum_bottom, frustum_top, frustum_near;
  std::uint32_t light_map_texture_made;
  GLuint light_map_texture;
  std::uint8_t* tile_buffer;  // 64 x 64 x 4 bytes from the global memory
};
extern opengl_engine_state opengl_engine;

constexpr std::int32_t opengl_tile_side = 64;


// The pixel format of the game thread's context: double-buffered RGBA for a
// window, 16 colour and 32 depth bits.
host_pixel_format_descriptor opengl_game_thread_pixel_format();
