// The calculator element ("calculator"): one signed 32-bit value set by
// integer expressions read strictly left to right, and a condition whose
// result sends "on" to the true or the false targets. Other units read its
// value with msg_chunk_value. No saving.
#pragma once

#include <cstdint>

#include "elements/logic/element_frame.h"
#include "elements/logic/switcher.h"

struct calculator_element {
  game_element head;
  float position[3];
  void* room;
  connect_point true_point;   // "cel_igaz"
  connect_point false_point;  // "cel_hamis"
  std::int32_t value;
  char condition[element_text_size];  // "feltetel"
  switcher pass_on;                   // "tovabbkapcsolas"

  void construct();
  void destruct();
};

extern const element_type calculator_type;
std::int32_t calculator_chunk(connect_point* point, command* cmd);
