// The parent and child points that every pool (fixed, free, simple,
// movable) answers on: the parent's msg_memory_release, and a child's
// msg_memory_allocate and msg_memory_free. One pair of handlers serves all
// pools; each pool says what the three messages do and names its reports.
#pragma once

#include <cstddef>
#include <cstdint>

#include "core/command.h"
#include "core/connect.h"
#include "core/messages.h"
#include "core/report.h"

// A pool's reports of a message that one of its points does not know.
struct memory_point_codes {
  const char* parent_code;
  const char* parent_message;
  const char* child_code;
  const char* child_message;
};

// `Pool` has parent_point and child_point, the static point_codes, and
// release_to_parent() (the parent goes), answer_allocate(cmd) (word 1 the
// size asked; the piece into word 2) and answer_free(piece).
template <class Pool>
std::int32_t memory_parent_handler(connect_point* point, command* cmd) {
  if (command_int(cmd, 0) != msg_memory_release)
    fatal_report("system", "connect", Pool::point_codes.parent_code, Pool::point_codes.parent_message);
  unit_of<Pool>(point, offsetof(Pool, parent_point))->release_to_parent();
  return 0;
}

template <class Pool>
std::int32_t memory_child_handler(connect_point* point, command* cmd) {
  Pool* self = unit_of<Pool>(point, offsetof(Pool, child_point));
  switch (command_int(cmd, 0)) {
    case msg_memory_allocate:
      self->answer_allocate(cmd);
      return 0;
    case msg_memory_free:
      self->answer_free(command_ptr<void>(cmd, 1));
      return 0;
    default:
      fatal_report("system", "connect", Pool::point_codes.child_code, Pool::point_codes.child_message);
  }
}
