// The room window element ("room_window"): opens and closes one room window
// of the scene. "on" clears the window's closed flag, "off" sets it; the
// scene's walks through windows (the camera's visible rooms, the sphere
// searches) do not pass a closed window. No place, no saving; it stays off
// the scene device's element lists.
#pragma once

#include <cstdint>

#include "elements/logic/element_frame.h"

struct room_window_record;

struct room_window_element {
  game_element head;
  room_window_record* window;  // the scene's, not the element's; null: none

  void construct();
  void destruct();
};

extern const element_type room_window_type;
std::int32_t room_window_element_chunk(connect_point* point, command* cmd);
