// What the shell's units use of the player before the player exists: its
// playing state and view. Stand-ins that the player library replaces by
// filling the hooks at start; null hooks answer "not playing, no view".
#pragma once

#include <cstdint>

#include "core/placement.h"

struct player_service_hooks {
  // 1 while the player is placed in a level and playing; fills the view's
  // position and axes. 0 writes nothing.
  std::int32_t (*get_view)(placement* out);
  // The player's and its camera's on words (0 in the option menu and title).
  void (*set_playing)(std::int32_t on);
};
extern player_service_hooks player_services;

// player_camera::get_view: 0 and nothing written without a view.
std::int32_t player_get_view(placement* out);
void player_set_playing(std::int32_t on);
