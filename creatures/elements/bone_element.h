// The bone element ("bone"): names one bone of a skeletal model and the
// object chunk whose piece shows it. When an animation instance builds its
// bone list through an animation element, every bone element bound to that
// element fills one entry with its bone name and a copy of its piece.
// It keeps no place and joins no element list.
#pragma once

#include "core/chunk_connect.h"
#include "elements/logic/element_frame.h"

struct bone_element {
  game_element head;
  char id[element_text_size];  // handed out in bone lists: stays in place for the element's life
  chunk_connect object;        // the object chunk of the bone's piece

  void construct();
  void destruct();
  void load(const active_chunk_context* context);
  void build_bone_list(command* cmd);

  static std::int32_t chunk(connect_point* point, command* cmd);
  static std::int32_t default_connect(connect_point* point, command* cmd);
  static void process(game_element* element, command_line* line);
};

extern const element_type bone_type;
