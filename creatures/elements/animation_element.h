// The animation element ("animation"): brings a skeletal model into the
// game. Loading reads "game/<filenev>.anim" into the animation store and
// binds the bone elements named by its "bones" lines; it answers an
// instance's question for the model's name and passes the bone list on to
// its bone elements. Its destruction deletes the model from the store.
#pragma once

#include <cstdint>

#include "elements/logic/element_frame.h"

struct animation_element {
  game_element head;
  std::int32_t loaded;            // 1 while the model is in the store
  char name[element_text_size];   // "filenev": the model's name in the store
  connect_point bones_point;      // linked with the bone elements

  void construct();
  void destruct();
  void load(const active_chunk_context* context);

  static std::int32_t chunk(connect_point* point, command* cmd);
  static std::int32_t default_connect(connect_point* point, command* cmd);
  static void process(game_element* element, command_line* line);
};

extern const element_type animation_element_type;
