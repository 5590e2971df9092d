// Every hook table of the shell: the calls its units make into the
// libraries above it (the player) and into units that come later, each with
// who fills it and when. Game thread only.
#pragma once

#include <cstdint>

struct command_line;
struct connect_point;
struct place;
struct placement;
struct room;

// The scene device's room excluder attachment (shell/devices/scene_device.h):
// physics' room_excluder_attach from the start, unless a test puts a
// stand-in there; null attaches nothing.
struct scene_device_hook_table {
  // A new room excluder for the room, its control point linked both
  // ways with `room_point`, attached to the room. It hears msg_detect (build
  // the static lists) and msg_remove (destroy itself) through that point.
  void (*attach_room_excluder)(room* r, connect_point* room_point);
};
extern scene_device_hook_table scene_device_hooks;

// What the camera devices (shell/devices/camera_device.h) call of units that
// come later: the environment's placement, filled by the scene device from
// its init to its stop. Null does nothing.
struct camera_device_hook_table {
  // The scene device moves its environment to a new view position.
  void (*place_environment)(const place* where);
};
extern camera_device_hook_table camera_device_hooks;

// What the shell's units use of the player (shell/player_services.h): filled
// by the player once its chunk builds it, given back when it is released;
// tests below the player fill them with a test player of their own. Null
// entries answer "no player".
struct player_service_hooks {
  // 1 while the player is placed in a level and playing; fills the view's
  // position and axes. 0 writes nothing.
  std::int32_t (*get_view)(placement* out);
  // The player's and its camera's on words (0 in the option menu and title).
  void (*set_playing)(std::int32_t on);
  // 1 once the player's body has been placed in a level.
  std::int32_t (*body_active)();
  // The user profile in the player's control: switches to the named user
  // (0 for a name the menu's editor could not type), starts the current
  // one again (bindings dropped, "start" run), sends a line to a chunk of
  // its file, saves it when it changed.
  std::int32_t (*set_user)(const char* name);
  void (*start_user)();
  void (*send_to_user)(const char* chunk_name, command_line* line);
  void (*save_user)();
  // 1 while a user is set; its name (kept after the player lets it go).
  std::int32_t (*user_set)();
  const char* (*user_name)();
};
extern player_service_hooks player_services;
