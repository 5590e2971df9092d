// The enemy element ("enemy"): one creature of a level. It reads the
// creature's type name and five parameter texts from its chunk, creates the
// creature through the enemy type table, hands it the chunk's place, and
// then stands between the level's logic and the creature: text commands it
// does not know, place queries and operator links go on to the creature,
// and its destruction ends the creature. The element has no body itself.
#pragma once

#include <cstdint>

#include "core/connect.h"
#include "elements/logic/element_frame.h"

// A creator of the enemy type table: makes the creature and links its own
// point with `enemy_point` both ways. The name is the table's word.
using enemy_creator = void (*)(connect_point* enemy_point, const char* name);

// {type name, creator}, ended by a row without a name. The creators are
// pointer-sized, so the table is not a 32-bit keyword_table.
struct enemy_type_row {
  const char* name;
  enemy_creator creator;
};
extern const enemy_type_row enemy_type_table[];

// 1 and the creature made when `name` (exact, letter case included) names a
// row; 0 and nothing made otherwise.
std::int32_t create_enemy_type(const char* name, connect_point* enemy_point);

struct enemy_element {
  game_element head;          // chunk point, default point and the frame's words
  connect_point enemy_point;  // linked both ways with the creature's point

  void construct();
  void destruct();
  void load(const active_chunk_context* context);
  // "terminate": the element leaves its holders and ends through its chunk.
  void release_unit();

  static std::int32_t chunk(connect_point* point, command* cmd);
  static std::int32_t default_connect(connect_point* point, command* cmd);
  static std::int32_t enemy_connect(connect_point* point, command* cmd);
  static std::int32_t process_terminate(void* unit, command_line* line);
};

extern const element_type enemy_element_type;
