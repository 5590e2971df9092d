// The entry of vesk and vesk_release: the same libraries, and this object
// compiled once per program with its release switch. Each library above the
// platform registers its services here, lowest first, before the system
// environment starts.
#include "elements/logic/elements_logic.h"
#include "elements/world/elements_world.h"
#include "physics/physics_register.h"
#include "platform/system_environment.h"
#include "release/release_switch.h"
#include "render/render_services.h"
#include "shell/loop/game_main_loop.h"

#ifndef VESK_RELEASE_BUILD
#define VESK_RELEASE_BUILD 0
#endif

extern const int vesk_release_build = VESK_RELEASE_BUILD;

int main() {
  render_register_services();
  render_register_hardware_engines();
  shell_register_services();
  physics_register();
  elements_logic_register();
  elements_world_register();
  return vesk_main();
}
