// The one global player: the element type "player" built in a fixed global
// record, with its body, camera, control block and settings, its text
// commands, and the switch between play and the option menu. Game thread
// only.
#pragma once

#include <cstdint>

#include "core/command.h"
#include "core/command_line.h"
#include "core/connect.h"
#include "creatures/actor/actor.h"
#include "player/player_camera.h"
#include "player/player_control.h"
#include "physics/sensor.h"
#include "player/functions/player_functions.h"

struct player {
  connect_point chunk_point;
  connect_point default_point;
  std::uint32_t playing;
  ::actor body;  // owner {the player, player::actor}
  player_camera camera;
  player_control control;
  // "player_info", radius 2000, riding on the body: tells the creatures that
  // sense it where the player is (msg_player_place).
  sensor info_sensor;  // owner {the player, player::info_sensor_owner}
  player_functions functions;

  static std::int32_t chunk(connect_point* point, command* cmd);
  static std::int32_t default_connect(connect_point* point, command* cmd);
  static std::int32_t actor(void* owner, command* cmd);
  static std::int32_t info_sensor_owner(void* owner, command* cmd);
  static void construct();
  static void release();
  static void disconnect();
  static void clear_targets();
  static void set_playing(std::uint32_t on);
  static void process(command_line* line);
  // The next word as a 32-bit integer: 0 (value kept) without a word.
  static std::uint32_t read_long(command_line* line, std::int32_t* value);
};

extern player global_player;
// 1 once the player's chunk has built the object (and until it is released).
extern std::uint32_t player_built;

// Binds the element type "player" and, from the first build on, fills the
// shell's player services.
void player_register();

// Fatal reports of the player's units: group "game" and the unit label.
[[noreturn]] void player_fatal(const char* unit, const char* code, const char* message);
[[noreturn]] void player_fatal_text(const char* unit, const char* code, const char* format, const char* text);
