// The one selector of the 3D hardware engine: which back end is chosen
// (0 none, 1 Glide, 2 OpenGL), switching it on and off, the test that every
// caller makes before a back end's drawing or frame call, and the camera's
// projection onto the light map while a hardware engine draws. It draws
// nothing itself. Game thread only.
//
// One frame with a hardware engine on, in this order:
//   1. the game loop, before the game step: the back end's frame_begin;
//   2. the camera's render: save_projection; each visible face of an
//      ordinary piece goes to the software engine with its span flag and,
//      when a polygon comes back, to the back end's opaque drawing at once;
//      transparent, additive and flat-lit pieces are only clipped and
//      projected and kept for step 5; hardware-only pieces are skipped
//      while no hardware engine is on;
//   3. the software screen is cleared to 0 (not while OpenGL is on) and the
//      software engine draws into it: the light map;
//   4. the back end's draw_light_map;
//   5. the kept pieces far to near, with the five-argument drawing;
//   6. restore_projection;
//   7. the game loop, after the game step: the back end's frame_end instead
//      of showing the software frame.
//
// The callers' rules are the functions under "Callers" below.
#pragma once

#include <cstdint>

#include "render/hardware/glide_interface.h"
#include "render/hardware/opengl_interface.h"
#include "render/render_hooks.h"  // hardware_drop_all_texture_copies

// The camera's fields that a hardware view replaces, and the camera's own
// operations; the camera fills this record when it renders a view.
struct hardware_projection {
  std::int32_t clip_mode;
  float clip_relative[4];  // left, top, right, bottom, relative to the centre
  std::int32_t clip_screen[4];  // left, top, right, bottom on the screen
  float centre_x, centre_y;
  float focus;
};
struct hardware_camera {
  void* camera;
  void (*read)(void* camera, hardware_projection* out);
  // Writes the fields back as they were (the focus without the near distance).
  void (*write)(void* camera, const hardware_projection* in);
  void (*set_focus)(void* camera, float focus);  // also recomputes the near distance
  void (*set_rectangle_clip)(void* camera, std::int32_t left, std::int32_t top, std::int32_t right,
                             std::int32_t bottom, std::int32_t centre_x, std::int32_t centre_y);
  void (*set_room_window_for_clip)(void* camera);
};

struct hardengine_control_class {
  std::uint32_t engine;  // 0 none, 1 Glide, 2 OpenGL
  glide_interface glide;
  opengl_interface opengl;

  void init();
  // The game loop's start: init, Glide chosen (not on), both back ends at
  // 640 x 480 with a light map 256 wide.
  void start_up();
  // At the end of the game loop and first in fatal_stop; nothing before init.
  void shutdown();
  void select_glide() { select(1); }
  void select_opengl() { select(2); }
  bool is_on() const {
    return (engine == 1 && glide.on == 1) || (engine == 2 && opengl.on == 1);
  }
  void switch_off_active();
  void switch_on_active();
  // The view onto the light map's pixel grid with the camera's field of view.
  void save_projection(const hardware_camera* camera);
  void restore_projection(const hardware_camera* camera);
  // Every texture drops its hardware copies (a new scene).
  void free_textures();
  // The light map size of the chosen back end.
  void light_map_size(std::int32_t* width, std::int32_t* height) const;

  // Callers.
  // The player's choice of engine 1 or 2: a second press of the engine that
  // is on returns to software drawing.
  void player_choose(std::uint32_t requested);
  // Around the display-mode dialog: off while it runs, then on again.
  std::uint32_t dialog_begin();
  void dialog_end(std::uint32_t was_on);
  // The graphics options: the chosen engine (0 software) and the settings;
  // when any differs from what is in force, the engine is switched off, the
  // settings stored (an index outside its table keeps the old one) and the
  // chosen engine switched on.
  void options_apply(std::uint32_t requested, std::int32_t light_map_index, std::int32_t resolution_index);

 private:
  void select(std::uint32_t n);
};

extern hardengine_control_class hardengine_control;
extern std::uint32_t hardengine_control_initialised;

