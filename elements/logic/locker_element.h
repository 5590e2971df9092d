// The locker element ("locker"): a locker device in a level. Its lines name
// the units to lock, the kind of seen test and where the watched zone is (a
// static place, or riding on the mover of a followed element); "on", "off",
// "lock" and "unlock" reach the device. It is not saved and stays off the
// scene device's element lists.
#pragma once

#include <cstdint>

#include "elements/logic/element_frame.h"
#include "elements/logic/locker_device.h"

struct locker_element {
  game_element head;
  locker_device device;  // its owner callback ignores every notice
  const active_chunk_context* loading;  // while its lines are read

  void construct();
  void destruct();
};

extern const element_type locker_type;
std::int32_t locker_chunk(connect_point* point, command* cmd);
