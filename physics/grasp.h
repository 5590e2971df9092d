// Riding on another body: a held body gains every change of its holder's
// speed, follows the holder's transforms, and lets go by itself when its
// path leaves the holder's shape. Knows no shapes or speeds of its own: it
// asks its owner (an excluder) and the holder through its two points.
#pragma once

#include <cstdint>

#include "core/connect.h"
#include "core/vector.h"
#include "physics/movement_record.h"

struct transform_request;

struct grasp {
  owner_callback owner;  // set before init
  std::uint32_t may_grasp;
  std::uint32_t may_be_grasped;
  connect_point grasped_by_point;  // linked to the holder's holding point
  vector offset;                   // the holder's speed as last passed on
  connect_point holding_point;     // linked to the grasped-by points of the held bodies

  void init();
  void release();
  void set_may_grasp(std::uint32_t flag);
  void set_may_be_grasped(std::uint32_t flag);
  void let_go() { holding_point.disconnect_all(); }
  void leave_holder() { grasped_by_point.disconnect_all(); }
  // The grasped-by point when this body may be held and is not; else null.
  connect_point* offer();
  void take(connect_point* point);
  // kind and data: the own collision kind and datum (collision_kind).
  void step(const movement_record* own, std::uint32_t kind, const void* data);
  void carry(transform_request* request);
  void get_offset(vector* out) const;

  static std::int32_t connect_to_grasper(connect_point* point, command* cmd);
  static std::int32_t holding(connect_point* point, command* cmd);
};
