// The set element ("set"): the message sender. It sends its message to its
// targets on "on", on "off", once after loading (a deferred call), as a
// forwarder of "#" commands with values put in, or answers a matching first
// word with "on". Its message and targets change by text commands, and it
// saves its chunk.
#pragma once

#include <cstdint>

#include "elements/logic/element_frame.h"
#include "elements/logic/switcher.h"

// Send modes ("mikor_kuldje").
namespace set_send {
constexpr std::int32_t on = 0;
constexpr std::int32_t off = 1;
constexpr std::int32_t after_load = 2;
constexpr std::int32_t forward = 3;
constexpr std::int32_t on_match = 4;
}  // namespace set_send

struct set_element {
  game_element head;
  float position[3];
  void* room;
  connect_point target_point;  // "cel"
  std::int32_t send_mode;      // "mikor_kuldje"
  char message[element_text_size];  // "uzenet"
  switcher pass_on;            // "tovabbkapcsolas"

  void construct();
  void destruct();
};

extern const element_type set_type;
std::int32_t set_chunk(connect_point* point, command* cmd);
