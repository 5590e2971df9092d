// Which player actions run for each action code, playing word and program.
#include <gtest/gtest.h>

#include <string>

#include "core/messages.h"
#include "core/release_switch.h"
#include "shell/player_action_filter.h"

namespace {

// The answer for a key press, by program and playing word:
// '.' nothing, 'r' the action's row, 'm' the option menu opens.
struct key_row {
  std::int32_t code;
  const char* word;
  const char* vesk;          // playing 0, playing 1
  const char* vesk_release;  // playing 0, playing 1
};

const key_row key_rows[] = {
    {1, "exit", "rr", ".m"},          {2, "forward", ".r", ".r"},        {3, "backward", ".r", ".r"},
    {4, "strafe_select", "..", ".."}, {5, "strafe_left", ".r", ".r"},    {6, "strafe_right", ".r", ".r"},
    {7, "look_select", ".r", ".r"},   {8, "look_left", ".r", ".r"},      {9, "look_right", ".r", ".r"},
    {10, "look_up", ".r", ".r"},      {11, "look_down", ".r", ".r"},     {12, "jump", ".r", ".r"},
    {13, "change_weapon", ".r", ".r"}, {14, "select_nail", ".r", ".r"},  {15, "select_flame", ".r", ".r"},
    {16, "select_rocket", ".r", ".r"}, {17, "select_dark", ".r", ".r"},  {18, "select_w4", ".r", ".r"},
    {19, "select_w5", ".r", ".r"},    {20, "select_w6", ".r", ".r"},     {21, "attack", ".r", ".r"},
    {22, "move_x", "..", ".."},       {23, "move_y", "..", ".."},        {24, "glide", "rr", ".."},
    {25, "opengl", "rr", ".."},       {26, "display_mode", "rr", ".r"},  {27, "info", "rr", ".."},
    {28, "info_avarage", "rr", ".."}, {29, "option", "rr", "rr"},        {30, "person", ".r", ".r"},
    {31, "fly", ".r", ".."},          {32, "screenshot", "rr", ".."},
};

char answer(player_action_run run) {
  switch (run) {
    case player_action_ignored:
      return '.';
    case player_action_runs:
      return 'r';
    case player_action_opens_menu:
      return 'm';
  }
  return '?';
}

TEST(PlayerActionFilter, KeyActionsByCodePlayingAndProgram) {
  ASSERT_EQ(std::size(key_rows), 32u);
  for (const key_row& row : key_rows) {
    for (int release : {0, 1}) {
      const char* want = release ? row.vesk_release : row.vesk;
      for (std::uint32_t playing : {0u, 1u}) {
        // Up and down take the same way; the row tells what the value does.
        for (std::int32_t message : {std::int32_t{msg_control_down}, std::int32_t{msg_control_up}}) {
          EXPECT_EQ(answer(player_action_filter(message, row.code, playing, release)), want[playing])
              << row.word << (release ? " in vesk_release" : " in vesk") << ", playing " << playing << ", message "
              << message;
        }
      }
    }
  }
}

TEST(PlayerActionFilter, MouseAxesRunOnlyInPlayAndOtherInputIsIgnored) {
  for (int release : {0, 1}) {
    for (std::int32_t code = player_action_first; code <= player_action_last; ++code) {
      const bool axis = code == 22 || code == 23;
      EXPECT_EQ(player_action_filter(msg_control_axis, code, 1, release), axis ? player_action_runs : player_action_ignored)
          << code;
      EXPECT_EQ(player_action_filter(msg_control_axis, code, 0, release), player_action_ignored) << code;
      // A held key and a hidden control never reach an action.
      EXPECT_EQ(player_action_filter(msg_control_held, code, 1, release), player_action_ignored) << code;
      EXPECT_EQ(player_action_filter(msg_control_hidden, code, 1, release), player_action_ignored) << code;
    }
    // Codes outside 1 to 32, whatever binds them.
    for (std::int32_t code : {-1, 0, 33, 1000}) {
      EXPECT_EQ(player_action_filter(msg_control_down, code, 1, release), player_action_ignored) << code;
      EXPECT_EQ(player_action_filter(msg_control_axis, code, 1, release), player_action_ignored) << code;
    }
  }
  // A playing word other than 1 counts as playing.
  EXPECT_EQ(player_action_filter(msg_control_down, 2, 7, 1), player_action_runs);
}

TEST(PlayerActionFilter, TheProgramsOwnFormFollowsTheReleaseSwitch) {
  release_switch_set(1);
  EXPECT_EQ(player_action_filter(msg_control_down, 1, 1), player_action_opens_menu);
  EXPECT_EQ(player_action_filter(msg_control_down, 32, 1), player_action_ignored);
  release_switch_set(0);
  EXPECT_EQ(player_action_filter(msg_control_down, 1, 1), player_action_runs);
  EXPECT_EQ(player_action_filter(msg_control_down, 32, 0), player_action_runs);
}

}  // namespace
