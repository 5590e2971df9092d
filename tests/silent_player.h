// A "player" element type for the runs of the demo in libraries below the
// player: the demo's game file and levels name the player, and these runs
// need it to build, not to act. It takes every message and does nothing.
#pragma once

#include <cstdint>

#include "core/active_type.h"
#include "core/command.h"
#include "core/connect.h"
#include "core/messages.h"

namespace vesk_test {

inline connect_point silent_player_point;

inline std::int32_t silent_player(connect_point*, command* cmd) {
  if (command_int(cmd, 0) == msg_chunk_create) {
    silent_player_point.init(&silent_player);
    command_set_ptr(cmd, 1, &silent_player_point);
  }
  return 0;
}

inline void register_silent_player() { active_type_set_handler("player", &silent_player); }

}  // namespace vesk_test
