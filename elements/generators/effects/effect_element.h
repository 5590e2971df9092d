// The effect element ("effect"): puts one game effect into a level, a
// particle fountain or a lens flare. It reads one parameter line, "select",
// that names the kind, and hands every text command to its effect host;
// the host builds, runs and removes the kind. Game thread only.
#pragma once

#include <cstdint>

#include "elements/generators/effects/game_effect_main.h"
#include "elements/world/element_type_frame.h"

struct effect_element {
  game_element head;
  game_effect_main effect_main;

  void construct();
  void destruct();
  void load(const active_chunk_context* context);

  static std::int32_t chunk(connect_point* point, command* cmd);
  static std::int32_t class_handler(connect_point* point, command* cmd);
  static std::int32_t default_connect(connect_point* point, command* cmd);
  static std::int32_t effect(void* owner, command* cmd);
  static void process(game_element* element, command_line* line);
};

extern const world_type effect_type;
