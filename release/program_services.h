// The services that every library above the platform registers before the
// system environment starts, lowest first: the programs' entry and the
// scripted program call this one list.
#pragma once

#include <cstdlib>

#include "creatures/creatures_register.h"
#include "elements/generators/elements_generators.h"
#include "elements/logic/elements_logic.h"
#include "elements/world/elements_world.h"
#include "physics/physics_register.h"
#include "player/player.h"
#include "render/raster/draw_polygon.h"
#include "render/render_services.h"
#include "shell/loop/game_main_loop.h"

// VESK_DRAW_THREADS=N: the software engine's drawing threads (0: the
// machine's cores, the default); a value that is not a count is left out.
inline void vesk_read_draw_threads() {
  const char* text = std::getenv("VESK_DRAW_THREADS");
  if (text == nullptr) return;
  char* end = nullptr;
  const long count = std::strtol(text, &end, 10);
  if (end == text || *end != '\0' || count < 0 || count > 1024) return;
  engine__set_draw_threads(static_cast<std::int32_t>(count));
}

inline void vesk_register_program_services() {
  vesk_read_draw_threads();
  render_register_services();
  render_register_hardware_engines();
  shell_register_services();
  physics_register();
  elements_logic_register();
  elements_world_register();
  elements_generators_register();
  creatures_register();
  player_register();
}
