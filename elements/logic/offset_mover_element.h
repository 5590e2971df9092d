// The offset mover ("offset_mover"): a point that rides on a mover of the
// level at an offset that text commands jump or glide; elements that follow
// it ride on that point in turn (a zone or an upgrade hung on a moving
// platform and slid along it). No saving.
#pragma once

#include <cstdint>

#include "elements/logic/element_frame.h"
#include "physics/point_mover.h"

struct offset_mover_element {
  game_element head;
  connect_point follow_point;  // linked with the followed unit's default point
  point_mover point;           // its operator is the followed unit's mover

  void construct();
  void destruct();
  void load(const active_chunk_context* context);
  [[noreturn]] void fatal(const char* code, const char* message);

  static std::int32_t chunk(connect_point* point, command* cmd);
  static std::int32_t class_handler(connect_point* point, command* cmd);
  static std::int32_t default_connect(connect_point* point, command* cmd);
  static std::int32_t mover(void* owner, command* cmd);
  static void process(game_element* element, command_line* line);
};

extern const element_type offset_mover_type;
