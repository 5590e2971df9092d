// The class handler that every element type shares: the unit's size, its
// construction in place and its destruction, for active control. A type's
// unit has construct() and destruct() and begins right after the class
// point that active control hands over.
#pragma once

#include <cstdint>

#include "core/command.h"
#include "core/connect.h"
#include "core/messages.h"

template <class Unit>
std::int32_t element_class_handler(connect_point* point, command* cmd) {
  switch (command_int(cmd, 0)) {
    case msg_type_size:
      command_set_int(cmd, 1, static_cast<std::int32_t>(sizeof(Unit)));
      return 0;
    case msg_type_construct:
      reinterpret_cast<Unit*>(point + 1)->construct();
      return 0;
    case msg_type_destruct:
      reinterpret_cast<Unit*>(point + 1)->destruct();
      return 0;
    default:
      return 0;
  }
}
