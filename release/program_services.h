// The services that every library above the platform registers before the
// system environment starts, lowest first: the programs' entry and the
// scripted program call this one list.
#pragma once

#include "creatures/creatures_register.h"
#include "elements/generators/elements_generators.h"
#include "elements/logic/elements_logic.h"
#include "elements/world/elements_world.h"
#include "physics/physics_register.h"
#include "player/player.h"
#include "render/render_services.h"
#include "shell/loop/game_main_loop.h"

inline void vesk_register_program_services() {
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
