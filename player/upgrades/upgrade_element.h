// The upgrade element ("upgrade"): puts one upgrade unit into a level. Its
// "tipus" line chooses the unit, its "paraméter" line is handed to it, and
// its "follow" line stands it at the element's place or lets it ride on a
// mover. The element owns the unit and removes it when it goes. Not saved;
// off the scene device's element lists.
#pragma once

#include <cstdint>

#include "elements/logic/element_frame.h"

struct upgrade_element {
  game_element head;
  connect_point upgrade_point;  // linked both ways with the unit; what the unit sends is ignored
  connect_point ride_point;     // linked with the followed unit's default point

  void construct();
  void destruct();
  void load(const active_chunk_context* context);
  void create_unit(std::int32_t kind);
  void follow(const char* text, const active_chunk_context* context);
  [[noreturn]] void fatal(const char* code, const char* message);

  static std::int32_t chunk(connect_point* point, command* cmd);
  static std::int32_t default_connect(connect_point* point, command* cmd);
  static std::int32_t upgrade(connect_point* point, command* cmd);
  static void process(game_element* element, command_line* line);
};

extern const element_type upgrade_element_type;

// Binds the element type "upgrade".
void upgrade_register();

// The creators that "tipus" 0 to 5 choose, in that order.
extern void (*const upgrade_creators[6])(connect_point* caller);
