// Element types for the runs of the demo in libraries below the ones that
// make them: the demo's levels place enemies and the second level's end
// names the game file's menu chain (so its option unit), and these runs
// need them to build, not to act. Each chunk gets a point of its own that
// takes every message and does nothing; the points live to the end of the
// test program.
#pragma once

#include <cstdint>
#include <deque>

#include "core/active_type.h"
#include "core/command.h"
#include "core/connect.h"
#include "core/messages.h"

namespace vesk_test {

inline std::deque<connect_point> silent_element_points;

inline std::int32_t silent_element(connect_point*, command* cmd) {
  if (command_int(cmd, 0) == msg_chunk_create) {
    silent_element_points.emplace_back();
    silent_element_points.back().init(&silent_element);
    command_set_ptr(cmd, 1, &silent_element_points.back());
  }
  return 0;
}

inline void register_silent_type(const char* type) { active_type_set_handler(type, &silent_element); }

}  // namespace vesk_test
