// The straight piece of path that a body's mover announced last, with the
// time window in which it holds, as the excluders and sensors keep it for
// their collision tests. Filled only from the mover's messages; asks no one.
#pragma once

#include <cstddef>
#include <cstdint>

#include "core/command.h"
#include "core/vector.h"

struct movement_record {
  static constexpr std::uint32_t resting = 0;
  static constexpr std::uint32_t moving = 1;
  static constexpr std::uint32_t fixed_place = 2;

  std::uint32_t kind;   // a new record holds fixed_place
  std::uint32_t stale;  // 1 while a move is announced but not described; a new record holds 1
  vector start;
  float start_time;     // the game clock when the message arrived
  vector end;
  float end_time;       // until + 0.5
  vector speed;         // zero unless moving
  float inverse_duration;  // 1 / (end_time - start_time), 0 when equal

  void init();
  void set_end_time(float until);
  // The place at time t on the line from start to end.
  vector position_at(float t) const {
    const float f = (t - start_time) * inverse_duration;
    return vector{start.x + (end.x - start.x) * f, start.y + (end.y - start.y) * f, start.z + (end.z - start.z) * f};
  }
};
// Fourteen 32-bit words: the record holds no address.
constexpr std::size_t movement_record_size = 56;
static_assert(sizeof(movement_record) == movement_record_size);

// The margin added to every announced until-time, so that a test made at
// the very end of a tick still finds the body inside the window.
constexpr float movement_end_margin = 0.5f;

// 1 when the record was rewritten (the owner runs its detection again).
// Messages 344 to 389 that carry no path are fatal (E5042, unit "movement").
std::uint32_t process_mover_message(movement_record* record, command* cmd);
