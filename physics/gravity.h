// The gravity: a constant acceleration that every body whose sensor senses
// gravity has among its forces. Its force point applies `force` to each
// force record sent there, as a simple force does. The game system starts
// and ends it.
#pragma once

#include <cstdint>

#include "core/command.h"
#include "core/connect.h"
#include "core/vector.h"

struct gravity_class {
  owner_callback owner;  // {this gravity, gravity_force}
  connect_point point;   // the force point; movers' force points link here
  std::uint32_t active;
  vector force;          // (0, gravity_acceleration, 0)

  void init();
  void release();
  // {msg_force_attach, force point} / {msg_force_detach, force point} to the
  // handler of a sensing point.
  void attach(connect_point* sensing_point);
  void detach(connect_point* sensing_point);

  static std::int32_t force_point(connect_point* point, command* cmd);
};
extern gravity_class gravity;

// The gravity's owner handler: accepts force records and changes nothing.
std::int32_t gravity_force(void* owner, command* cmd);
