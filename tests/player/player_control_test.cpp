// The player control: which action each key and axis message runs, with
// the option menu in front and in play; the bindings that "bind" makes and
// rebind replaces; the look speeds; and walking and looking from the flags.
#include <cmath>

#include "core/release_switch.h"
#include "player_fixture.h"
#include "render/hardware/hardengine_control.h"
#include "shell/menu/option.h"
#include "shell/display/statistics.h"

using namespace player_test;

namespace {

// Drives the player control with key and axis messages, text commands and direct calls of rebind,
// walk_request and apply_settings. Messages fill held flags, latches and accumulators; turning is
// worked out at the message itself, while walking waits for a walk request, which reads the flags
// and the mouse accumulator and leaves a wanted speed and an acceleration in the body. Most
// actions run only while the game is playing, so tests call set_playing before they send keys. The
// statistics, the release switch and the quit flag are global, so tests read or set them before
// comparing.
class PlayerControl : public PlayerFixture {};

// Pairs an action code with the control flag it must raise, as a pointer to member, so one loop
// serves all the rows.
struct flag_case {
  std::int32_t code;
  std::uint32_t player_control::*flag;
};

TEST_F(PlayerControl, KeyActionsSetTheirFlagsOnlyWhilePlaying) {
  using pc = player_control;
  const flag_case cases[] = {
      {player_action::forward, &pc::forward_held},         {player_action::backward, &pc::backward_held},
      {player_action::strafe_left, &pc::strafe_left_held}, {player_action::strafe_right, &pc::strafe_right_held},
      {player_action::look_select, &pc::look_select_held}, {player_action::look_left, &pc::look_left_held},
      {player_action::look_right, &pc::look_right_held},   {player_action::look_up, &pc::look_up_held},
      {player_action::look_down, &pc::look_down_held},     {player_action::jump, &pc::jump_held},
      {player_action::change_weapon, &pc::change_weapon_held}, {player_action::select_nail, &pc::select_nail},
      {player_action::select_flame, &pc::select_flame},    {player_action::select_rocket, &pc::select_rocket},
      {player_action::select_dark, &pc::select_dark},      {player_action::select_w4, &pc::select_w4},
      {player_action::select_w5, &pc::select_w5},          {player_action::select_w6, &pc::select_w6},
      {player_action::attack, &pc::attack_held},
  };
  for (const flag_case& c : cases) {
    // The press with the menu in front comes first, while the flag is still 0; after a press in
    // play, a zero could no longer show that the menu press was dropped.
    player::set_playing(0);
    key(msg_control_down, c.code);
    EXPECT_EQ(p().control.*(c.flag), 0u) << "menu in front, code " << c.code;
    player::set_playing(1);
    key(msg_control_down, c.code);
    EXPECT_EQ(p().control.*(c.flag), 1u) << "code " << c.code;
    key(msg_control_up, c.code);
    EXPECT_EQ(p().control.*(c.flag), 0u) << "code " << c.code;
  }
  // The latches stay until the weapon step takes them; a jump press is kept
  // for 200 ms and its request goes with the release.
  EXPECT_EQ(p().control.attack_latch, 1u);
  // The loop has already released both keys, which cleared their held flags but not the latches,
  // so a press shorter than a frame is still there for the weapon step.
  EXPECT_EQ(p().control.change_weapon_latch, 1u);
  EXPECT_FLOAT_EQ(p().control.jump_buffer_time, player_jump_buffer_time);
  EXPECT_EQ(p().control.jump_request, 0u);
  // Other messages and codes do nothing.
  key(msg_control_held, player_action::forward);
  key(msg_control_down, 0);
  key(msg_control_down, 33);
  EXPECT_EQ(p().control.forward_held, 0u);
}

TEST_F(PlayerControl, TheToggleActionsSwitchOnEachPress) {
  key(msg_control_down, player_action::fly);
  EXPECT_EQ(p().control.fly_toggle, 1u);
  key(msg_control_down, player_action::fly);
  EXPECT_EQ(p().control.fly_toggle, 0u);

  // The panel flag is global and may hold either value when the test starts, so the expected
  // results are worked out from it: from 1 it goes to 0 and back to 1, from 0 to 1 and back to 0.
  const std::int32_t shown = statistics.panel_shown;
  key(msg_control_down, player_action::info);
  EXPECT_EQ(statistics.panel_shown, shown == 1 ? 0 : 1);
  key(msg_control_down, player_action::info);
  EXPECT_EQ(statistics.panel_shown, shown == 1 ? 1 : 0);

  // "person": on, off; while the view is held (death) it stays off.
  p().camera.probe_position_valid = 1;
  key(msg_control_down, player_action::person);
  EXPECT_EQ(p().camera.person, 1u);
  // Switching the person clears the probe mark that was set by hand above, so the outside view
  // cannot start from an old probe place.
  EXPECT_EQ(p().camera.probe_position_valid, 0u);
  key(msg_control_down, player_action::person);
  EXPECT_EQ(p().camera.person, 0u);
  p().camera.view_held = 1;
  key(msg_control_down, player_action::person);
  EXPECT_EQ(p().camera.person, 0u);
}

TEST_F(PlayerControl, ExitEndsTheGameFromTheMenuToo) {
  // The key flags are dropped in this state, but exit has to work here, or the game could not be
  // ended while the menu is in front.
  player::set_playing(0);
  game_system.quit = 0;
  key(msg_control_down, player_action::exit);
  EXPECT_EQ(game_system.quit, 1);
}

// vesk_release: the developer actions are bound as in vesk but do nothing,
// in the menu or in play, and "exit" opens the option menu during play (here
// the menu's start ends in its report, short as vesk_release shows it: the
// option unit has no scene).
TEST_F(PlayerControl, TheReleaseProgramLeavesOutTheDeveloperActionsAndItsExitOpensTheMenu) {
  // Its destructor puts the switch back on every way out of the test, including the early return
  // of a failed ASSERT, so later tests do not run as the release program.
  struct release_program {
    release_program() { release_switch_set(1); }
    ~release_program() { release_switch_set(0); }
  } release;
  tell("bind glide g");
  tell("bind screenshot f12");
  ASSERT_EQ(bindings(key_code("f12")).size(), 1u) << "bound as in vesk";
  const std::int32_t shown = statistics.panel_shown;
  const std::int32_t measuring = statistics.measuring;
  game_system.quit = 0;
  for (std::uint32_t playing : {0u, 1u}) {
    player::set_playing(playing);
    for (std::int32_t code : {player_action::glide, player_action::opengl, player_action::info,
                              player_action::info_avarage, player_action::fly, player_action::screenshot}) {
      key(msg_control_down, code);
      key(msg_control_up, code);
    }
    // Checked inside the loop, after a single press: fly is a toggle, so the press of the second
    // pass would switch it back and a check after the loop would see 0 either way.
    EXPECT_FALSE(hardengine_control.is_on()) << "playing " << playing;
    EXPECT_EQ(statistics.panel_shown, shown) << "playing " << playing;
    EXPECT_EQ(statistics.measuring, measuring) << "playing " << playing;
    EXPECT_EQ(p().control.fly_toggle, 0u) << "playing " << playing;
    EXPECT_EQ(p().control.software_shot_counter, 0u) << "playing " << playing;
    EXPECT_EQ(p().control.hardware_shot_counter, 0u) << "playing " << playing;
  }
  player::set_playing(0);
  key(msg_control_down, player_action::exit);
  EXPECT_EQ(game_system.quit, 0) << "the menu's exit does nothing";
  player::set_playing(1);
  EXPECT_FATAL("E4440", "game:: option:: Error code: E4440", {
    release_switch_set(1);
    option::construct();
    key(msg_control_down, player_action::exit);
  });
  EXPECT_EQ(game_system.quit, 0);
  // vesk ends the game on the same key.
  release_switch_set(0);
  // The game is still playing here, so the switch alone makes the difference between opening the
  // menu and ending the game.
  key(msg_control_down, player_action::exit);
  EXPECT_EQ(game_system.quit, 1);
}

TEST_F(PlayerControl, TheMouseTurnsOrWalksAndOnlyWhilePlaying) {
  player_control& c = p().control;
  player::set_playing(0);
  axis(player_action::move_y, 30.0f);
  EXPECT_FLOAT_EQ(c.mouse_step_accumulator, 0.0f);
  player::set_playing(1);
  axis(player_action::move_y, 30.0f);
  EXPECT_FLOAT_EQ(c.mouse_step_accumulator, 30.0f) << "walks without mouse look";
  // Inversion changes the sign of new counts only; what is already collected stays, so 30 - 10 =
  // 20.
  c.invert_mouse_step = 1;
  axis(player_action::move_y, 10.0f);
  EXPECT_FLOAT_EQ(c.mouse_step_accumulator, 20.0f);

  // With look_select held the vertical mouse pitches the head at once.
  key(msg_control_down, player_action::look_select);
  axis(player_action::move_y, 100.0f);
  EXPECT_FLOAT_EQ(c.mouse_step_accumulator, 20.0f);
  EXPECT_FLOAT_EQ(c.pitch_accumulator, 0.0f) << "turned and emptied";
  // The forward axis has y = -sin(pitch), so asin gives the angle back. Its size is compared
  // without its sign, so the direction of the pitch is not tested here.
  const float pitch = std::asin(-p().body.head_world.axis_z.y) * 180.0f / 3.14159265f;
  EXPECT_NEAR(std::fabs(pitch), 100.0f * c.mouse_look_factor, 1e-3f);

  // The horizontal mouse turns the body by the look factor; inverted the other way.
  axis(player_action::move_x, 50.0f);
  // Taken as a copy, since the next mouse message turns the body again. The yaw is read from x and
  // z of the forward axis: 50 counts at 0.1 degree each give 5 degrees, and the inverted 50 counts
  // below bring it back to 0.
  const vector z1 = p().body.body.axis_z;
  EXPECT_NEAR(std::atan2(z1.x, z1.z) * 180.0f / 3.14159265f, 5.0f, 1e-3f);
  c.invert_mouse_look_horisontal = 1;
  axis(player_action::move_x, 50.0f);
  const vector z2 = p().body.body.axis_z;
  EXPECT_NEAR(std::atan2(z2.x, z2.z), 0.0f, 1e-5f);
}

TEST_F(PlayerControl, LookKeysTurnAtNinetyDegreesASecondUntilAProfileSetsThem) {
  // Stored per millisecond: a fresh player must not turn 90 degrees each ms.
  key(msg_control_down, player_action::look_left);
  // 90 degrees per second is 0.09 per millisecond, negative to the left. Left and right are added
  // up, so holding both gives 0 and releasing one leaves the other at full speed.
  EXPECT_FLOAT_EQ(p().body.body_turn_speed.y, -0.09f);
  key(msg_control_down, player_action::look_right);
  EXPECT_FLOAT_EQ(p().body.body_turn_speed.y, 0.0f) << "both held";
  key(msg_control_up, player_action::look_left);
  EXPECT_FLOAT_EQ(p().body.body_turn_speed.y, 0.09f);
  key(msg_control_down, player_action::look_up);
  EXPECT_FLOAT_EQ(p().body.head_turn_speed.x, -0.09f);
  tell("set look_vertical_speed 180");
  key(msg_control_down, player_action::look_down);
  // Releasing look_up leaves look_down alone, and the speed is worked out again from the new
  // setting: 180 / 1000 = 0.18.
  key(msg_control_up, player_action::look_up);
  EXPECT_FLOAT_EQ(p().body.head_turn_speed.x, 0.18f);
  // A held view (death) keeps the turning as it was; the mouse collects.
  p().camera.view_held = 1;
  // Normally this release would stop the head; with the view held the speed is not worked out
  // again and stays at 0.18. The 40 mouse counts below likewise remain in the accumulator instead
  // of turning the body.
  key(msg_control_up, player_action::look_down);
  axis(player_action::move_x, 40.0f);
  EXPECT_FLOAT_EQ(p().body.head_turn_speed.x, 0.18f);
  EXPECT_FLOAT_EQ(p().control.yaw_accumulator, 40.0f);
}

class PlayerBindings : public PlayerFixture {};

TEST_F(PlayerBindings, BindMakesOneBindingPerKeyWithTheActionsEvents) {
  // The word after "bind" is the action and each word after that a key, so "up" here is the name
  // of a second key for forward, not the release event.
  tell("bind forward w up");
  tell("bind exit esc");
  tell("bind move_x mouse_x_move");
  const auto forward = bindings(key_code("w"));
  ASSERT_EQ(forward.size(), 1u);
  EXPECT_EQ(forward[0]->id, player_action::forward);
  EXPECT_EQ(forward[0]->priority, configuration.player_control_priority());
  // A held action needs both events, because the release is what clears its flag; with the press
  // alone the player would walk on for ever.
  EXPECT_EQ(forward[0]->flags, binding_flag::down | binding_flag::up);
  ASSERT_EQ(bindings(key_code("up")).size(), 1u);
  const auto exit = bindings(key_code("esc"));
  ASSERT_EQ(exit.size(), 1u);
  EXPECT_EQ(exit[0]->flags, binding_flag::down) << "one press acts once";
  const auto mouse = bindings(control_mouse_x);
  ASSERT_EQ(mouse.size(), 1u);
  EXPECT_EQ(mouse[0]->flags, binding_flag::axis);

  // "bind" adds; rebind drops the action's keys and binds the new ones.
  tell("bind forward s");
  EXPECT_EQ(bindings(key_code("s")).size(), 1u);
  // rebind gets the action as an argument, so the line holds key names only, without "bind" and
  // the action word in front.
  command_line line;
  line.construct();
  line.add("i");
  player_control::rebind(&p(), player_action::forward, &line);
  EXPECT_TRUE(bindings(key_code("w")).empty());
  EXPECT_TRUE(bindings(key_code("s")).empty());
  ASSERT_EQ(bindings(key_code("i")).size(), 1u);
  EXPECT_EQ(bindings(key_code("i"))[0]->id, player_action::forward);
  EXPECT_EQ(bindings(key_code("esc")).size(), 1u) << "other actions keep theirs";

  // "bind" alone and an action without keys bind nothing.
  tell("bind");
  tell("bind attack");
  EXPECT_EQ(p().control.device.flags, binding_flag::down | binding_flag::up);

  // The player's release drops every binding.
  player::release();
  EXPECT_TRUE(bindings(key_code("i")).empty());
  EXPECT_TRUE(bindings(key_code("esc")).empty());
  // Builds a player again so that the test ends with one, as it began.
  build_player();
}

TEST_F(PlayerBindings, UnknownWordsAreFatal) {
  // An unknown action and an unknown key are refused in different places: the action has the
  // player control's own code, the key below gets E1004.
  EXPECT_FATAL("E4355", "player control:: process_bind: Ismeretlen kontrol parancs: bind walk w",
               tell("bind walk w"));
  EXPECT_FATAL("E1004", "", tell("bind forward nokey"));
}

// ---- walking --------------------------------------------------------------------

class PlayerWalk : public PlayerFixture {
 protected:
  vector relative{0.0f, 0.0f, 0.0f};
  // Speeds are given per second and times in seconds, so the body works with 0.3 and 0.4 per
  // millisecond and with 100 and 200 ms. The maximum lies between one key's speed and the diagonal
  // of two, about 0.424, so the limit acts on diagonals only. on_floor is set by hand because
  // these tests place no body in a level.
  void SetUp() override {
    PlayerFixture::SetUp();
    tell("set normal step_speed 300");
    tell("set normal strafe_speed 300");
    tell("set normal maximum_speed 400");
    tell("set normal step_speed_up_time 0.1");
    tell("set normal step_slow_down_time 0.2");
    tell("set normal strafe_speed_up_time 0.1");
    tell("set normal strafe_slow_down_time 0.2");
    tell("normal");
    p().body.on_floor = 1;
  }
  // Calls the walk request directly instead of running frames, so each call shows the effect of
  // one request on the wanted speed and the acceleration.
  void walk() {
    command step[3] = {command_word(std::int32_t{msg_command_line}), command_word(&relative), command_word(50.0f)};
    player_control::walk_request(&p(), step, 1.0f);
  }
  const vector& wanted() const { return p().body.wanted_speed; }
  const vector& acceleration() const { return p().body.acceleration; }
};

TEST_F(PlayerWalk, KeysWalkAtTheStepSpeedAndDiagonalsAreHeldToTheMaximum) {
  key(msg_control_down, player_action::forward);
  walk();
  EXPECT_FLOAT_EQ(wanted().z, 0.3f);
  // The acceleration reaches the step speed within the speed-up time: 0.3 / 100 ms = 0.003.
  EXPECT_FLOAT_EQ(acceleration().z, 0.3f / 100.0f);
  key(msg_control_down, player_action::strafe_left);
  walk();
  // Two keys at 0.3 each would make 0.424, so both parts are scaled down together to about 0.283;
  // the length becomes 0.4 and the direction stays diagonal.
  EXPECT_FLOAT_EQ(std::sqrt(wanted().x * wanted().x + wanted().z * wanted().z), 0.4f);
  EXPECT_LT(wanted().x, 0.0f);
  // Both forward and backward: stop with the step deceleration on the
  // floor, none in the air.
  key(msg_control_down, player_action::backward);
  key(msg_control_up, player_action::strafe_left);
  walk();
  EXPECT_FLOAT_EQ(wanted().z, 0.0f);
  // Opposite keys count as no key, so the slow-down time applies: 0.3 / 200 ms = 0.0015, on the
  // sideways axis too, as its key was released.
  EXPECT_FLOAT_EQ(acceleration().z, 0.3f / 200.0f);
  EXPECT_FLOAT_EQ(acceleration().x, 0.3f / 200.0f);
  p().body.on_floor = 0;
  walk();
  EXPECT_FLOAT_EQ(acceleration().z, 0.0f);
  EXPECT_FLOAT_EQ(acceleration().x, 0.0f);
}

TEST_F(PlayerWalk, TheVerticalMouseWalksAtMostTheStepSpeedAndKeepsTheRest) {
  player_control& c = p().control;
  // Negative counts walk forward, so the wanted speed below is positive. The message itself stores
  // the full -500; the limit is applied by the walk request.
  axis(player_action::move_y, -500.0f);
  EXPECT_FLOAT_EQ(c.mouse_step_accumulator, -500.0f);
  walk();
  // Held to 200, of which 0.3 / 0.01 = 30 walked.
  EXPECT_FLOAT_EQ(wanted().z, 0.3f);
  EXPECT_FLOAT_EQ(c.mouse_step_accumulator, -170.0f);
  // -170 + 160 leaves 10 counts forward, fewer than the 30 one request can walk, so all of them go
  // at once: 10 * 0.01 = 0.1, and nothing is left over.
  axis(player_action::move_y, 160.0f);
  walk();
  EXPECT_FLOAT_EQ(wanted().z, 0.1f);
  EXPECT_NEAR(c.mouse_step_accumulator, 0.0f, 1e-4f);
  // A key walk empties the rest.
  c.mouse_step_accumulator = 50.0f;
  // A key takes the place of the mouse for this request. If the 50 counts were kept, they would
  // walk the body on after the key is released.
  key(msg_control_down, player_action::backward);
  walk();
  EXPECT_FLOAT_EQ(wanted().z, -0.3f);
  EXPECT_FLOAT_EQ(c.mouse_step_accumulator, 0.0f);
}

TEST_F(PlayerWalk, HeadControlWalksAlongTheHeadAndCountsAsSupportedInTheAir) {
  tell("set normal head_control on");
  vector pitch{30.0f, 0.0f, 0.0f};
  // The head is pitched so that its forward axis has a y part; a level head would give 0 in both
  // frames and the comparison below would prove nothing.
  p().body.turn_head(&pitch);
  p().body.on_floor = 0;
  walk();
  EXPECT_FLOAT_EQ(p().body.movement_frame.axis_z.y, p().body.head_world.axis_z.y);
  EXPECT_FLOAT_EQ(acceleration().z, 0.3f / 200.0f) << "decelerates in the air";
}

TEST_F(PlayerWalk, AFreshProfileLessPlayerCannotMove) {
  // Zeros replace the speeds from SetUp. The zero maximum matters too: a division by a zero length
  // while limiting would give a NaN, which also fails the comparison.
  tell("set normal step_speed 0");
  tell("set normal strafe_speed 0");
  tell("set normal maximum_speed 0");
  key(msg_control_down, player_action::forward);
  walk();
  EXPECT_FLOAT_EQ(wanted().z, 0.0f);
}

// ---- display settings --------------------------------------------------------

TEST_F(PlayerControl, ApplySettingsPutsThePersonAndLaserSettingsToWork) {
  struct settings_case {
    const char* person;
    const char* laser;
    std::uint32_t person_after, light, piece;
  };
  // Person 1 turns the outside view on and 0 turns it off; laser 1 gives the light alone and 2 the
  // light with the piece. Values outside the range are tried as well: person 7 ends in first
  // person, and laser 9 with the light but no piece.
  for (const settings_case& c : {settings_case{"1", "2", 1, 1, 1}, settings_case{"0", "0", 0, 0, 0},
                                 settings_case{"7", "1", 0, 1, 0}, settings_case{"1", "9", 1, 1, 0}}) {
    tell((std::string("set person ") + c.person).c_str());
    tell((std::string("set laser_target ") + c.laser).c_str());
    p().camera.probe_position_valid = 1;
    player_control::apply_settings(&p());
    EXPECT_EQ(p().camera.person, c.person_after) << c.person << " " << c.laser;
    EXPECT_EQ(p().functions.laser_light_on, c.light) << c.person << " " << c.laser;
    EXPECT_EQ(p().functions.laser_piece_on, c.piece) << c.person << " " << c.laser;
  }
  // The software engine asked while none is on touches nothing.
  tell("set engine 0");
  player_control::apply_settings(&p());
  EXPECT_FALSE(hardengine_control.is_on());
}

}  // namespace
