// The selector element ("selector"): routes text commands by their first
// word. A line whose first word is the selector word goes, without it, to
// the targets; any other line goes on whole to the next units. It saves its
// chunk.
#pragma once

#include "elements/logic/element_frame.h"

struct selector_element {
  game_element head;
  float position[3];
  void* room;
  connect_point target_point;  // "cel"
  char selector_word[element_text_size];  // "kivalaszto"
  connect_point next_point;    // "kovetkezo"

  void construct();
  void destruct();
};

extern const element_type selector_type;
std::int32_t selector_chunk(connect_point* point, command* cmd);
