// The effective sensor ("hatas"): a trigger zone. When a sensing partner
// enters its shape it sends the partner its entry text command and fires its
// entry switcher; when the partner leaves, the exit command and the exit
// switcher. Both switchers send "on" only. "step_in" and "step_out" replace
// the two commands, "reset" ends every contact and finds them again.
#pragma once

#include <cstdint>

#include "elements/world/sensor_element_common.h"

struct effective_sensor_element {
  sensor_element_base base;  // the direct point is base.link_point
  char entry_message[element_text_size];
  char exit_message[element_text_size];
  switcher entry_signal;  // "belepes_jelzo"
  switcher exit_signal;   // "kilepes_jelzo"

  void construct();
  void destruct();
  // The message to the partner's point, then "on" through the switcher.
  void contact(connect_point* partner, const char* message, switcher* signal);

  static std::int32_t chunk(connect_point* point, command* cmd);
  static std::int32_t class_handler(connect_point* point, command* cmd);
  static std::int32_t default_connect(connect_point* point, command* cmd);
  static std::int32_t sensor_owner(void* owner, command* cmd);
  static void process(game_element* element, command_line* line);
  static void load(sensor_element_base* base, const active_chunk_context* context);
};

extern const world_type effective_sensor_type;
