// Stand-ins for the pieces that the game's main loop calls and that are not
// built yet: the hardware engine selector with its Glide and OpenGL
// interfaces (both stay off, so the software engine draws), and the option
// unit's init and release. Each does the least that the main loop relies on;
// the real pieces replace this file (and the "standin::" in
// shell/loop/game_main_loop.cpp). Game thread only.
#pragma once

#include <cstdint>

namespace standin {

struct hardware_interface {
  std::uint32_t on;  // never switched on here
  std::int32_t width, height, light_map;
  void set_size(std::int32_t w, std::int32_t h) {
    width = w;
    height = h;
  }
  void set_light_map(std::int32_t size) { light_map = size; }
  void frame_begin() {}
  void frame_end() {}
};

struct hardengine_control_class {
  std::uint32_t engine;  // 0 software, 1 Glide, 2 OpenGL
  hardware_interface glide;
  hardware_interface opengl;

  // Engine 0, both interfaces off.
  void init() { *this = hardengine_control_class{}; }
  // The engine word becomes Glide; nothing was on, so nothing is switched on.
  void select_glide() { engine = 1; }
  void shutdown() {
    glide.on = 0;
    opengl.on = 0;
  }
};

extern hardengine_control_class hardengine_control;

}  // namespace standin

namespace option {
// Game mode option menu, then the unit. Until the option unit and the player
// control exist, the unit's place holds the player's way out: Escape sets
// the quit flag (read from the input buffers once per frame).
void init();
// Game mode option menu, then the unit goes.
void release();
}  // namespace option
