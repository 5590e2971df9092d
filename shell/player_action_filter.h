// Which player-control action runs for an input message, by action code
// (1 to 32), the player's playing word and the program: the player control
// asks this table before it runs an action's row. It holds no state and
// runs no action itself.
#pragma once

#include <cstdint>

constexpr std::int32_t player_action_first = 1;
constexpr std::int32_t player_action_last = 32;

// The answers of player_action_filter.
enum player_action_run : std::int32_t {
  player_action_ignored = 0,  // the action does nothing for this message
  player_action_runs = 1,     // the action's own row runs
  // vesk_release's "exit" during play: the option menu opens (option::start)
  // in place of the end of the game.
  player_action_opens_menu = 2,
};

// message: msg_control_down (439), msg_control_up (440) or msg_control_axis
// (442, a mouse axis); every other message is ignored. playing: the player's
// word (0 while the option menu is up). release: 1 in vesk_release.
player_action_run player_action_filter(std::int32_t message, std::int32_t code, std::uint32_t playing, int release);

// As above for the program running now (the release switch).
player_action_run player_action_filter(std::int32_t message, std::int32_t code, std::uint32_t playing);
