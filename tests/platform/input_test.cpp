// Input buffers driven by injected SDL events through the host's message
// loop and the main window's procedure, headless.
#include <gtest/gtest.h>

#include <vector>

#include "platform/host/cursor.h"
#include "platform/screen.h"
#include "platform_test_support.h"

namespace {

// Injects SDL events, pumps them through the main window's procedure into the input buffer, swaps,
// and compares what can then be read. A pump alone makes nothing readable: events become visible
// to input__read_event only after a swap, so the tests keep to the order inject, pump, swap, read.
// The input, main_window and screen objects are shared by the whole process, which is why the
// fixture puts modifiers, mouse mode and both activity switches into a known state before a test.
// The last tests work without the fixture and check fatal mouse modes and the key table directly.
class Input : public ::testing::Test {
 protected:
  // Ends with a pump and two swaps, so that events left over from an earlier test are taken in and
  // then turned out of both sides of the buffer. The activity switches are set before the pump,
  // since events are dropped while either is off.
  void SetUp() override {
    headless_main_window();
    input.shift_down = input.ctrl_down = input.alt_down = 0;
    input__set_mouse_mode(0, 0);
    input.set_game_thread_running(1);
    input.set_window_active(1);
    pump();
    swap();
    swap();
  }

  // The swap as the window thread does it for "swapinputbuffers".
  static void swap() {
    input.swap_calling_from_window_proc(input.swap_event);
    // With a wait of 0 the event has to be set by the time the call above returns.
    ASSERT_EQ(host_event_wait(input.swap_event, 0), host_wait_signalled);
  }

  // Reading removes the events whose kind is in the mask and leaves the others for a later call. A
  // mask of ~0 takes all kinds.
  static std::vector<input_event> read_all(std::int32_t mask) {
    std::vector<input_event> events;
    input_event event;
    while (input__read_event(&event, mask)) events.push_back(event);
    return events;
  }

  // Mouse events are left out by the mask, so counts in the key tests can't be upset by them. The
  // parameter is a plain function pointer, so the lambdas passed in can't capture.
  static std::vector<input_event> keys_after(void (*inject)()) {
    inject();
    pump();
    swap();
    return read_all(input_key_down | input_key_up | input_key_repeat);
  }
};

// A key goes from scancode to a virtual key with an extended flag, and from there to the game's
// code. Insert becomes 0x2D extended and gives 6, while keypad 0 becomes 0x2D without the flag and
// gives 59. Letters, digits and function keys run in sequence: X is 30 + 23 = 53 and F12 is 77 +
// 11 = 88.
TEST_F(Input, KeyCodesComeThroughTheVirtualKeyTable) {
  struct row {
    SDL_Scancode scancode;
    std::uint16_t modifiers;
    std::int32_t code;
  };
  const row rows[] = {
      {SDL_SCANCODE_ESCAPE, KMOD_NONE, 1},
      {SDL_SCANCODE_LEFT, KMOD_NONE, 63},   // extended arrow
      {SDL_SCANCODE_KP_4, KMOD_NONE, 63},   // keypad arrow: the same code
      {SDL_SCANCODE_UP, KMOD_NONE, 67},     {SDL_SCANCODE_KP_8, KMOD_NONE, 67},
      {SDL_SCANCODE_HOME, KMOD_NONE, 89},   // extended Home has its own code
      {SDL_SCANCODE_KP_7, KMOD_NONE, 66},   // keypad Home
      {SDL_SCANCODE_END, KMOD_NONE, 90},    {SDL_SCANCODE_PAGEUP, KMOD_NONE, 91},
      {SDL_SCANCODE_PAGEDOWN, KMOD_NONE, 92}, {SDL_SCANCODE_INSERT, KMOD_NONE, 6},
      {SDL_SCANCODE_KP_0, KMOD_NONE, 59},   {SDL_SCANCODE_DELETE, KMOD_NONE, 7},
      {SDL_SCANCODE_KP_PERIOD, KMOD_NONE, 72}, {SDL_SCANCODE_RETURN, KMOD_NONE, 4},
      {SDL_SCANCODE_KP_ENTER, KMOD_NONE, 73}, {SDL_SCANCODE_KP_DIVIDE, KMOD_NONE, 74},
      {SDL_SCANCODE_KP_5, KMOD_NONE, 64},   {SDL_SCANCODE_NUMLOCKCLEAR, KMOD_NONE, 75},
      {SDL_SCANCODE_A, KMOD_NONE, 30},      {SDL_SCANCODE_X, KMOD_NONE, 53},
      {SDL_SCANCODE_V, KMOD_NONE, 51},      {SDL_SCANCODE_Z, KMOD_NONE, 55},
      {SDL_SCANCODE_0, KMOD_NONE, 8},       {SDL_SCANCODE_9, KMOD_NONE, 17},
      {SDL_SCANCODE_SPACE, KMOD_NONE, 18},  {SDL_SCANCODE_GRAVE, KMOD_NONE, 24},
      {SDL_SCANCODE_F1, KMOD_NONE, 77},     {SDL_SCANCODE_F12, KMOD_NONE, 88},
      {SDL_SCANCODE_SCROLLLOCK, KMOD_NONE, 76}, {SDL_SCANCODE_PAUSE, KMOD_NONE, 5},
      {SDL_SCANCODE_KP_MULTIPLY, KMOD_NONE, 69},
  };
  for (const row& r : rows) {
    push_key(true, r.scancode, r.modifiers);
    push_key(false, r.scancode, r.modifiers);
    pump();
    swap();
    std::vector<input_event> events = read_all(input_key_down | input_key_up);
    // Stops the test before the two events are indexed. The release has to carry the same code as
    // the press.
    ASSERT_EQ(events.size(), 2u) << SDL_GetScancodeName(r.scancode);
    EXPECT_EQ(events[0].kind, input_key_down);
    EXPECT_EQ(events[0].code, r.code) << SDL_GetScancodeName(r.scancode);
    EXPECT_EQ(events[1].kind, input_key_up);
    EXPECT_EQ(events[1].code, r.code);
  }
}

// A key that the table doesn't know is dropped entirely; it doesn't arrive as an event with code
// 0.
TEST_F(Input, KeysWithoutARowGiveNoEvent) {
  const SDL_Scancode keys[] = {SDL_SCANCODE_CAPSLOCK, SDL_SCANCODE_PRINTSCREEN, SDL_SCANCODE_F13,
                               SDL_SCANCODE_KP_4, SDL_SCANCODE_KP_PERIOD};
  for (SDL_Scancode key : keys) {
    // The keypad keys with Num Lock on are digits, which have no row.
    push_key(true, key, KMOD_NUM);
    pump();
    swap();
    EXPECT_TRUE(read_all(~0).empty()) << SDL_GetScancodeName(key);
  }
}

TEST_F(Input, ModifierWordsAreTheStateAfterTheUpdate) {
  std::vector<input_event> events = keys_after([] {
    push_key(true, SDL_SCANCODE_LSHIFT, KMOD_LSHIFT);
    push_key(true, SDL_SCANCODE_A, KMOD_LSHIFT);
    push_key(true, SDL_SCANCODE_LSHIFT, KMOD_LSHIFT, true);  // auto-repeat
    push_key(false, SDL_SCANCODE_LSHIFT);
    push_key(true, SDL_SCANCODE_RCTRL, KMOD_RCTRL);
    push_key(true, SDL_SCANCODE_B, KMOD_RCTRL);
    push_key(false, SDL_SCANCODE_RCTRL);
    push_key(true, SDL_SCANCODE_C);
  });
  // The eight pushes come back one for one and in order, the auto-repeat as a kind of its own.
  // Events 0 to 3 are Shift down, A, Shift repeat and Shift up; 4 to 7 are Ctrl down, B, Ctrl up
  // and C. Right Ctrl gives 57, the same code as the left one.
  ASSERT_EQ(events.size(), 8u);
  EXPECT_EQ(events[0].code, 56);
  EXPECT_EQ(events[0].modifiers, input_modifier_shift);  // the Shift down carries its own bit
  EXPECT_EQ(events[1].modifiers, input_modifier_shift);
  EXPECT_EQ(events[2].kind, input_key_repeat);
  EXPECT_EQ(events[2].modifiers, input_modifier_shift);
  EXPECT_EQ(events[3].kind, input_key_up);
  EXPECT_EQ(events[3].modifiers, 0);  // the release carries the state after it
  EXPECT_EQ(events[4].code, 57);
  EXPECT_EQ(events[4].modifiers, input_modifier_ctrl);
  EXPECT_EQ(events[5].modifiers, input_modifier_ctrl);
  EXPECT_EQ(events[6].kind, input_key_up);
  EXPECT_EQ(events[6].modifiers, 0);
  EXPECT_EQ(events[7].modifiers, 0);
}

// Keys pressed with Alt must reach the game like others: F4 arrives as 77 + 3 = 80 with the Alt
// bit, between the press and the release of Alt itself.
TEST_F(Input, AltIsAModifierAndAltKeysAreKeysToo) {
  std::vector<input_event> events = keys_after([] {
    push_key(true, SDL_SCANCODE_LALT, KMOD_LALT);
    push_key(true, SDL_SCANCODE_F4, KMOD_LALT);
    push_key(false, SDL_SCANCODE_F4, KMOD_LALT);
    push_key(false, SDL_SCANCODE_LALT);
  });
  ASSERT_EQ(events.size(), 4u);
  EXPECT_EQ(events[0].code, 58);
  EXPECT_EQ(events[0].modifiers, input_modifier_alt);
  EXPECT_EQ(events[1].code, 80);
  EXPECT_EQ(events[1].modifiers, input_modifier_alt);
  EXPECT_EQ(events[3].modifiers, 0);
}

// All 300 presses go in before a single swap, so they compete for the same 256 places and the
// first 44 are lost. The oldest one left is number 44, with code 30 + 44 % 26 = 48; the newest is
// number 299, with code 30 + 13 = 43.
TEST_F(Input, MoreThan256EventsKeepTheNewest256FromTheOldestOn) {
  const int total = 300;
  for (int i = 0; i < total; ++i) {
    push_key(true, static_cast<SDL_Scancode>(SDL_SCANCODE_A + i % 26));
  }
  pump();
  swap();
  std::vector<input_event> events = read_all(input_key_down);
  ASSERT_EQ(events.size(), 256u);
  for (int i = 0; i < 256; ++i) {
    int original = total - 256 + i;
    ASSERT_EQ(events[i].code, 30 + original % 26) << i;
  }
  // Reading starts at the oldest event even after the buffer has wrapped, so times must not run
  // backwards.
  EXPECT_LE(events.front().time, events.back().time);
}

// 128 presses and 128 releases fill the 256 places exactly, and none may be lost.
TEST_F(Input, ExactlyFullBufferAndAReadMaskThatLeavesOtherKinds) {
  for (int i = 0; i < 128; ++i) {
    push_key(true, SDL_SCANCODE_A);
    push_key(false, SDL_SCANCODE_A);
  }
  pump();
  swap();
  // The releases are read first although presses lie between them. Skipped presses must stay in
  // the buffer, and the next read still finds all 128.
  EXPECT_EQ(read_all(input_key_up).size(), 128u);
  EXPECT_EQ(read_all(input_key_down).size(), 128u);
  EXPECT_TRUE(read_all(~0).empty());
}

// The switches are checked when an event is handled, not when it is injected, so a pump is needed
// before each change. B meets an inactive window and C a stopped game thread. A was already
// buffered and survives both changes.
TEST_F(Input, EventsOnlyWhileActiveAndRunning) {
  push_key(true, SDL_SCANCODE_A);
  pump();
  input.set_window_active(0);
  push_key(true, SDL_SCANCODE_B);
  pump();
  input.set_window_active(1);
  input.set_game_thread_running(0);
  push_key(true, SDL_SCANCODE_C);
  pump();
  input.set_game_thread_running(1);
  swap();
  std::vector<input_event> events = read_all(~0);
  ASSERT_EQ(events.size(), 1u);
  EXPECT_EQ(events[0].code, 30);
}

// One pump handles the queue in order: A falls between losing and regaining the focus and is
// dropped, while B comes after it and gives 31.
TEST_F(Input, FocusEventsSwitchTheWindowActive) {
  push_window_event(SDL_WINDOWEVENT_FOCUS_LOST);
  pump();
  EXPECT_EQ(input.window_active, 0);
  push_key(true, SDL_SCANCODE_A);
  push_window_event(SDL_WINDOWEVENT_FOCUS_GAINED);
  push_key(true, SDL_SCANCODE_B);
  pump();
  EXPECT_EQ(input.window_active, 1);
  swap();
  std::vector<input_event> events = read_all(~0);
  ASSERT_EQ(events.size(), 1u);
  EXPECT_EQ(events[0].code, 31);
}

TEST_F(Input, RelativeMouseGivesMovementFromTheCentre) {
  // The first argument is the mode for windowed display, the second the one for fullscreen. Mode 1
  // reports movement, mode 2 positions, and mode 0 no mouse events.
  input__set_mouse_mode(1, 1);
  pump();
  swap();
  EXPECT_EQ(input.mouse.captured, 1);
  EXPECT_EQ(main_window.center.client.x, 320);
  EXPECT_EQ(main_window.center.client.y, 240);
  push_motion(325, 237);
  push_motion(320, 240);  // exactly on the centre: nothing
  push_motion(300, 250);
  pump();
  swap();
  std::vector<input_event> events = read_all(~0);
  // The recentring warp may come back as a move onto the centre, which
  // gives nothing either.
  ASSERT_EQ(events.size(), 2u);
  // Movement is the position minus the centre of 320, 240: 325 and 237 give 5 and -3, and 300 and
  // 250 give -20 and 10.
  EXPECT_EQ(events[0].kind, input_mouse_movement);
  EXPECT_EQ(events[0].x, 5);
  EXPECT_EQ(events[0].y, -3);
  EXPECT_EQ(events[1].x, -20);
  EXPECT_EQ(events[1].y, 10);
}

TEST_F(Input, AbsoluteMouseGivesPositions) {
  input__set_mouse_mode(2, 2);
  pump();
  swap();
  push_motion(10, 20);
  push_button(true, SDL_BUTTON_LEFT);
  // A release without an earlier press still gives its event; buttons are not paired up.
  push_button(false, SDL_BUTTON_RIGHT);
  push_button(true, SDL_BUTTON_MIDDLE);
  pump();
  swap();
  std::vector<input_event> events = read_all(~0);
  ASSERT_EQ(events.size(), 4u);
  EXPECT_EQ(events[0].kind, input_mouse_position);
  EXPECT_EQ(events[0].x, 10);
  EXPECT_EQ(events[0].y, 20);
  EXPECT_EQ(events[1].kind, input_button_down);
  EXPECT_EQ(events[1].code, input_button_left);
  EXPECT_EQ(events[2].kind, input_button_up);
  EXPECT_EQ(events[2].code, input_button_right);
  EXPECT_EQ(events[3].code, input_button_middle);
}

TEST_F(Input, ModeZeroGivesNoMouseEventsAndFreesTheCursor) {
  input__set_mouse_mode(1, 1);
  pump();
  EXPECT_EQ(input.mouse.captured, 1);
  // The fullscreen mode stays at 1, but the display is windowed, so the 0 decides and the cursor
  // is let go. Keys are not affected by the mouse mode.
  input__set_mouse_mode(0, 1);
  pump();
  EXPECT_EQ(input.mouse.captured, 0);
  swap();
  push_motion(325, 237);
  push_button(true, SDL_BUTTON_LEFT);
  push_key(true, SDL_SCANCODE_A);
  pump();
  swap();
  std::vector<input_event> events = read_all(~0);
  ASSERT_EQ(events.size(), 1u);
  EXPECT_EQ(events[0].kind, input_key_down);
}

TEST_F(Input, FullscreenCapturesEvenWithModeZeroButGivesNoMouseEvents) {
  // The display kind as the screen reports it: fullscreen.
  screen.inited = 1;
  // With windowed at 0 the second argument counts, here mode 0. The cursor is still captured and
  // clipped, but motion and buttons give nothing.
  screen.current_request.windowed = 0;
  input__set_mouse_mode(1, 0);
  pump();
  EXPECT_EQ(input.mouse.captured, 1);
  EXPECT_EQ(host_cursor_clipped(), 1);
  swap();
  push_motion(325, 237);
  push_button(true, SDL_BUTTON_LEFT);
  pump();
  swap();
  EXPECT_TRUE(read_all(~0).empty());
  // Back in windowed display the windowed mode (1) holds.
  screen.current_request.windowed = 1;
  // The display field was written directly, so the test itself asks for the capture to be worked
  // out again.
  input.capture_update();
  push_motion(325, 237);
  pump();
  swap();
  EXPECT_EQ(read_all(input_mouse_movement).size(), 1u);
  // The screen object outlives this test, so the flag is put back for those that follow.
  screen.inited = 0;
}

// The mode is set once and remembered: losing the focus releases the capture, and regaining it
// takes the capture back without another call.
TEST_F(Input, CaptureFollowsActivation) {
  input__set_mouse_mode(1, 1);
  pump();
  EXPECT_EQ(input.mouse.captured, 1);
  push_window_event(SDL_WINDOWEVENT_FOCUS_LOST);
  pump();
  EXPECT_EQ(input.mouse.captured, 0);
  push_window_event(SDL_WINDOWEVENT_FOCUS_GAINED);
  pump();
  EXPECT_EQ(input.mouse.captured, 1);
}

// The fatal error ends the process with code 1, so each case runs in a child process that makes
// its own window. The message ends with the rejected value, 3 from the second argument and -1 from
// the first, which shows that both are checked.
TEST(InputMouseMode, AModeOutsideZeroToTwoIsFatal) {
  EXPECT_EXIT(
      {
        headless_main_window();
        input__set_mouse_mode(1, 3);
      },
      ::testing::ExitedWithCode(1), literal("fatalerror\ninput__set_mouse_mode: requested state is invalid: :3"));
  EXPECT_EXIT(
      {
        headless_main_window();
        input__set_mouse_mode(-1, 0);
      },
      ::testing::ExitedWithCode(1), literal("input__set_mouse_mode: requested state is invalid: :-1"));
}

// The second argument is the extended flag. Some keys need it to tell two forms apart, others such
// as 0x11 give the same code with either value. An answer of 0 means that no row matches, and such
// keys give no event.
TEST(VirtualKeyTable, FirstMatchingRowWins) {
  EXPECT_EQ(virtual_key_lookup(0x2D, 1), 6);   // Insert
  EXPECT_EQ(virtual_key_lookup(0x2D, 0), 59);  // keypad 0
  EXPECT_EQ(virtual_key_lookup(0x11, 0), 57);  // both forms
  EXPECT_EQ(virtual_key_lookup(0x11, 1), 57);
  EXPECT_EQ(virtual_key_lookup(0x0D, 1), 73);
  EXPECT_EQ(virtual_key_lookup(0x60, 0), 0);   // keypad digit: no row
  EXPECT_EQ(virtual_key_lookup(0x1B, 1), 0);   // extended Escape: no row
}

}  // namespace
