#include "shell/player_action_filter.h"

#include "core/messages.h"
#include "core/release_switch.h"

namespace {

constexpr std::int32_t action_exit = 1;
constexpr std::int32_t action_strafe_select = 4;
constexpr std::int32_t action_move_x = 22;
constexpr std::int32_t action_move_y = 23;
constexpr std::int32_t action_display_mode = 26;
constexpr std::int32_t action_option = 29;

// How an action code of a key message behaves in each program.
enum class key_rule : std::uint8_t {
  nothing,        // no key row (strafe_select, the mouse axes)
  play_only,      // runs only while playing, in both programs
  always,         // runs whatever playing is, in both programs
  always_main,    // vesk: whatever playing is; vesk_release: only while playing
  main_only,      // vesk: whatever playing is; vesk_release: never
  main_play_only, // vesk: only while playing; vesk_release: never
  exit,           // vesk: whatever playing is; vesk_release: opens the menu while playing
};

constexpr key_rule key_rules[player_action_last + 1] = {
    key_rule::nothing,         // 0: no action
    key_rule::exit,            // 1 exit
    key_rule::play_only,       // 2 forward
    key_rule::play_only,       // 3 backward
    key_rule::nothing,         // 4 strafe_select
    key_rule::play_only,       // 5 strafe_left
    key_rule::play_only,       // 6 strafe_right
    key_rule::play_only,       // 7 look_select
    key_rule::play_only,       // 8 look_left
    key_rule::play_only,       // 9 look_right
    key_rule::play_only,       // 10 look_up
    key_rule::play_only,       // 11 look_down
    key_rule::play_only,       // 12 jump
    key_rule::play_only,       // 13 change_weapon
    key_rule::play_only,       // 14 select_nail
    key_rule::play_only,       // 15 select_flame
    key_rule::play_only,       // 16 select_rocket
    key_rule::play_only,       // 17 select_dark
    key_rule::play_only,       // 18 select_w4
    key_rule::play_only,       // 19 select_w5
    key_rule::play_only,       // 20 select_w6
    key_rule::play_only,       // 21 attack
    key_rule::nothing,         // 22 move_x (mouse only)
    key_rule::nothing,         // 23 move_y (mouse only)
    key_rule::main_only,       // 24 glide
    key_rule::main_only,       // 25 opengl
    key_rule::always_main,     // 26 display_mode
    key_rule::main_only,       // 27 info
    key_rule::main_only,       // 28 info_avarage
    key_rule::always,          // 29 option
    key_rule::play_only,       // 30 person
    key_rule::main_play_only,  // 31 fly
    key_rule::main_only,       // 32 screenshot
};

static_assert(key_rules[action_strafe_select] == key_rule::nothing);
static_assert(key_rules[action_display_mode] == key_rule::always_main);
static_assert(key_rules[action_option] == key_rule::always);
static_assert(key_rules[action_exit] == key_rule::exit);

}  // namespace

player_action_run player_action_filter(std::int32_t message, std::int32_t code, std::uint32_t playing, int release) {
  if (code < player_action_first || code > player_action_last) return player_action_ignored;
  const bool in_play = playing != 0;
  if (message == msg_control_axis)
    return in_play && (code == action_move_x || code == action_move_y) ? player_action_runs : player_action_ignored;
  if (message != msg_control_down && message != msg_control_up) return player_action_ignored;
  bool runs = false;
  switch (key_rules[code]) {
    case key_rule::nothing:
      break;
    case key_rule::play_only:
      runs = in_play;
      break;
    case key_rule::always:
      runs = true;
      break;
    case key_rule::always_main:
      runs = release ? in_play : true;
      break;
    case key_rule::main_only:
      runs = !release;
      break;
    case key_rule::main_play_only:
      runs = !release && in_play;
      break;
    case key_rule::exit:
      if (release) return in_play ? player_action_opens_menu : player_action_ignored;
      runs = true;
      break;
  }
  return runs ? player_action_runs : player_action_ignored;
}

player_action_run player_action_filter(std::int32_t message, std::int32_t code, std::uint32_t playing) {
  return player_action_filter(message, code, playing, release_build());
}
