// An "enemy" element type for the runs of the demo in libraries below the
// creatures: the demo's levels place enemies, and these runs need them to
// build, not to act. Each chunk gets a point of its own that takes every
// message and does nothing; the points live to the end of the test program.
#pragma once

#include <cstdint>
#include <deque>

#include "core/active_type.h"
#include "core/command.h"
#include "core/connect.h"
#include "core/messages.h"

namespace vesk_test {

inline std::deque<connect_point> silent_enemy_points;

inline std::int32_t silent_enemy(connect_point*, command* cmd) {
  if (command_int(cmd, 0) == msg_chunk_create) {
    silent_enemy_points.emplace_back();
    silent_enemy_points.back().init(&silent_enemy);
    command_set_ptr(cmd, 1, &silent_enemy_points.back());
  }
  return 0;
}

inline void register_silent_enemy() { active_type_set_handler("enemy", &silent_enemy); }

}  // namespace vesk_test
