// The game's top object: the pools that the shell's services share, the
// start chunk's point, the quit flag and the game mode (play or option menu)
// in which the clocks and the event queues are kept apart; and beside it the
// small-piece pool; it starts and ends the gravity. Runs nothing of the frame but its step.
#pragma once

#include <cstdint>

#include "core/chain_pool.h"
#include "core/connect.h"
#include "core/memory_fix.h"
#include "schedule/game_mode.h"

struct game_system_class {
  connect_point start_chunk_point;  // empty handler; holds the start chunk
  std::int32_t quit;                // 1 ends the main loop
  const char* start_chunk_name;     // "game.vesk/start" ("game.vesk/release_start" in vesk_release)

  void init();
  void init_clocks();
  void load_active_description();
  void run_start_chunk();
  // The frame's clock and events; returns the quit flag.
  std::int32_t step();
  void set_quit() { quit = 1; }
  void stop();
  void destroy();
};

extern game_system_class game_system;

// Unlinks a point from all its peers on both sides (its chain, empty or not,
// goes back to the pool).
inline void unlink_all(connect_point* point) { point->disconnect_all(); }

namespace game_mode {
// The scheduler's switch (schedule_set_mode) and the user control's flags.
void set(std::int32_t mode);
}  // namespace game_mode

// 16-byte pieces for any part of the game that wants them.
extern memory_fix small_piece_pool;
inline void* small_piece_take() { return small_piece_pool.create(); }
inline void small_piece_give(void* piece) { small_piece_pool.release(piece); }
