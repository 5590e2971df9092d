// The game's top object: the pools that the shell's services share, the
// start chunk's point, the quit flag and the game mode (play or option menu)
// in which the clocks and the event queues are kept apart; and beside it the
// small-piece pool and the gravity. Runs nothing of the frame but its step.
#pragma once

#include <cstdint>

#include "core/chain_pool.h"
#include "core/connect.h"
#include "core/memory_fix.h"
#include "core/vector.h"

struct game_system_class {
  chain_pool chains;  // the event control's per-mode user lists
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

// Gives every block of a fixed-size pool back to its parent (before its
// destroy), so that a pool that goes away leaves its parent as it found it.
void game_system_give_blocks_back(memory_fix* pool);

namespace game_mode {
constexpr std::int32_t none = 0;
constexpr std::int32_t play = 1;
constexpr std::int32_t option_menu = 2;
// 0 before the first switch, then 1 or 2.
extern std::int32_t current;
void set(std::int32_t mode);
}  // namespace game_mode

// 16-byte pieces for any part of the game that wants them.
extern memory_fix small_piece_pool;
inline void* small_piece_take() { return small_piece_pool.create(); }
inline void small_piece_give(void* piece) { small_piece_pool.release(piece); }

// The gravity: a constant acceleration that every body whose sensor senses
// gravity has among its forces. The physics fills gravity_hooks at start
// with the handler of the force point (it applies `force` to each force
// record sent there); until then the point takes force records and adds
// nothing.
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

  static std::int32_t unplugged_point(connect_point* point, command* cmd);
};

struct gravity_hook_table {
  connect_handler force_point;  // null: gravity_class::unplugged_point
};
extern gravity_hook_table gravity_hooks;
extern gravity_class gravity;

// The gravity's owner handler: accepts force records and changes nothing.
std::int32_t gravity_force(void* owner, command* cmd);
