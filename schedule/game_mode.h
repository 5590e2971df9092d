// The game modes in which the clocks and the event queues are kept apart:
// play and the option menu. The scheduler's side of a mode switch; the
// game system adds the user control's side (game_mode::set).
#pragma once

#include <cstdint>

namespace game_mode {
constexpr std::int32_t none = 0;
constexpr std::int32_t play = 1;
constexpr std::int32_t option_menu = 2;
// 0 before the first switch, then 1 or 2.
extern std::int32_t current;
}  // namespace game_mode

// Leaves the clock of the mode in force, switches the timed control and the
// event control to `mode` and enters its clock; nothing when it is in force.
void schedule_set_mode(std::int32_t mode);

// The scheduler alone, as a library below the game system uses it: both
// controls started in play mode, and ended again.
void schedule_start();
void schedule_stop();
