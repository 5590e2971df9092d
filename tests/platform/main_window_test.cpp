// The main window: its registered messages, the window procedure's system
// commands, activation and paint around display changes, and the deferred
// display change of the protected section.
#include <gtest/gtest.h>

#include <atomic>
#include <cstring>
#include <iterator>
#include <vector>

#include "core/report.h"
#include "platform/mainthread.h"
#include "platform/protectmode.h"
#include "platform_test_support.h"

namespace {

// Checks the row table in both directions: registering a row's name again must give the id the
// window already holds, and row_of must lead from that id back to the same row.
TEST(MainWindow, IsTitledVeskAndRegistersTheTwentyMessagesInOrder) {
  headless_main_window();
  EXPECT_STREQ(SDL_GetWindowTitle(host_sdl_window(main_window.window)), "Vesk");
  const char* names[] = {"breakmainloop", "restorenow", "swapinputbuffers", "setcursorvisibility",
                         "switchtowindowed", "outputscreencreate", "outputscreenclose", "glidestart",
                         "glideclose", "openglstart", "openglclose", "dsoundnewdirectsoundbuffer",
                         "dsoundreleasedirectsoundbuffer", "dsoundstartdsound", "dsoundstopdsound",
                         "dsoundsetvolume", "dsoundsetpan", "soundlistsoundbuffercreate", "soundlistunload",
                         "soundlistload"};
  // Rows count from 1 and the arrays from 0, so row 8 is names[7], "glidestart". The bound comes
  // from the program and not from the array above, so a message added there needs its name added
  // here at the same position.
  for (int row = 1; row <= registered_message_count; ++row) {
    EXPECT_STREQ(registered_message_names[row - 1], names[row - 1]);
    std::uint32_t id = main_window.message_id(row);
    EXPECT_EQ(host_register_window_message(names[row - 1]), id);
    EXPECT_EQ(main_window.row_of(id), row);
    // Comparing with the earlier rows covers each pair once. Two rows with one id could not both
    // be found again by row_of.
    for (int other = 1; other < row; ++other) EXPECT_NE(main_window.message_id(other), id);
  }
  EXPECT_EQ(main_window.row_of(host_wm_user), 0);
}

// Tries the ways to close in turn: the window event, the keys, SDL's own quit event, then the
// system commands sent straight to the window procedure. None of them may destroy the window or
// post a quit.
TEST(MainWindow, TheCloseButtonAndAltF4DoNotEndTheProgram) {
  headless_main_window();
  push_window_event(SDL_WINDOWEVENT_CLOSE);
  push_key(true, SDL_SCANCODE_LALT, KMOD_LALT);
  push_key(true, SDL_SCANCODE_F4, KMOD_LALT);
  push_key(false, SDL_SCANCODE_F4, KMOD_LALT);
  push_key(false, SDL_SCANCODE_LALT);
  SDL_Event quit{};
  quit.type = SDL_QUIT;
  SDL_PushEvent(&quit);
  pump();
  host_send_message(main_window.window, host_wm_syscommand, host_sc_close, 0);
  host_send_message(main_window.window, host_wm_syscommand, host_sc_keymenu, 0);
  pump();
  EXPECT_NE(main_window.window, nullptr);
  EXPECT_TRUE(host_is_window(main_window.window));
  EXPECT_FALSE(host_quit_posted());
}

// The send itself answers 0 and leaves a quit in the queue. As in Win32, getting the quit message
// returns 0, which is what ends a message loop.
TEST(MainWindow, BreakmainloopPostsTheQuit) {
  headless_main_window();
  EXPECT_EQ(main_window.send_breakmainloop(), 0);
  host_message message;
  EXPECT_EQ(host_get_message(&message), 0);
  EXPECT_EQ(message.message, host_wm_quit);
}

TEST(MainWindow, StandInAnswersOfTheServicesRows) {
  headless_main_window();
  EXPECT_EQ(main_window.send_glidestart(nullptr), 0);  // no Glide library
  EXPECT_EQ(main_window.send_glideclose(), 1);
  EXPECT_EQ(main_window.send_openglstart(), 1);
  EXPECT_EQ(main_window.send_openglclose(), 0);
  EXPECT_EQ(main_window.send_outputscreenclose(1), 0);
}

// The rows of window_part_hardware reach whatever the hardware engines
// registered, with their words and result; no other row does.
std::vector<std::int32_t> hardware_rows_seen;

TEST(MainWindow, HardwareRowsReachTheRegisteredHardwareEngines) {
  headless_main_window();
  const hardware_engine_services saved = hardware_engines;
  hardware_rows_seen.clear();
  hardware_engines.window_request = [](std::int32_t row, std::uintptr_t first, std::uintptr_t second) {
    hardware_rows_seen.push_back(row);
    // Mixes the row and both words into one number, so a lost word or a replaced result shows: row
    // 8 sent with 7 and 2 must answer 8009.
    return static_cast<std::intptr_t>(1000 * row + first + second);
  };
  const std::int32_t rows[] = {row_glidestart, row_glideclose, row_openglstart, row_openglclose};
  for (std::int32_t row : rows) {
    EXPECT_EQ(main_window.send(row, 7, 2), 1000 * row + 9) << registered_message_names[row - 1];
  }
  // These two rows are handled elsewhere, so neither may appear in the record compared below.
  main_window.send_setcursorvisibility(1);
  main_window.send_outputscreenclose(1);
  // The engines are global, so they are put back here or later tests would reach the recording
  // lambda.
  hardware_engines = saved;
  EXPECT_EQ(hardware_rows_seen, std::vector<std::int32_t>(std::begin(rows), std::end(rows)));
}

// The same click on the minimise button is sent twice. With the mouse in play it must do nothing;
// after the mouse mode is cleared it must minimise.
TEST(MainWindow, CaptionButtonsActOnlyWhileTheMouseIsNotInPlay) {
  headless_main_window();
  input__set_mouse_mode(1, 1);
  input.set_game_thread_running(1);
  input.set_window_active(1);
  // Being in play takes the mouse mode, a running game thread and an active window together.
  // Without this check the first half could pass for the wrong reason.
  ASSERT_TRUE(input.mouse_in_play());
  host_send_message(main_window.window, host_wm_mouseactivate, 0, host_ht_minbutton);
  pump();
  EXPECT_FALSE(host_is_minimised(main_window.window));
  input__set_mouse_mode(0, 0);
  host_send_message(main_window.window, host_wm_mouseactivate, 0, host_ht_minbutton);
  pump();
  EXPECT_TRUE(host_is_minimised(main_window.window));
  EXPECT_EQ(input.window_active, 0);  // the minimised window lost the activation
  // Restoring also brings the activation back, so the test does not end on a minimised, inactive
  // window.
  host_send_message(main_window.window, host_wm_syscommand, host_sc_restore, 0);
  pump();
  EXPECT_FALSE(host_is_minimised(main_window.window));
  EXPECT_EQ(input.window_active, 1);
}

TEST(MainWindow, AfterAFatalErrorDisplayCommandsAreIgnored) {
  headless_main_window();
  fatalerror_happened = 1;
  host_send_message(main_window.window, host_wm_syscommand, host_sc_minimize, 0);
  EXPECT_EQ(main_window.send_setcursorvisibility(0), 0);
  EXPECT_EQ(main_window.send_setcursorvisibility(1), 0);
  // Pumps while the flag is still set, so a command that was posted instead of dropped would also
  // meet it. The flag is cleared before the last check because it is global.
  pump();
  fatalerror_happened = 0;
  EXPECT_FALSE(host_is_minimised(main_window.window));
}

// A game thread that enters the protected section on request.
std::atomic<int> wants_inside{0};
// Set by the test to let the game thread out of the section; the game thread clears it again for
// the next round.
std::atomic<int> wants_leave{0};
// Set once protectmode__leave has returned, so a test that sees 1 knows that whatever the leave
// does is finished.
std::atomic<int> has_left{0};
std::atomic<int> stop_game{0};

// Runs on the game thread. The exchange takes a request exactly once, so one request gives one
// entry. While inside, the thread looks at wants_leave and not at stop_game, so a test that asks
// it in must also let it out before TearDown.
std::uint32_t section_procedure(void*) {
  while (mainthread.is_running() && !stop_game.load()) {
    if (wants_inside.exchange(0)) {
      protectmode__enter();
      while (!wants_leave.load()) host_sleep(1);
      wants_leave = 0;
      protectmode__leave();
      has_left = 1;
    }
    host_sleep(1);
  }
  return 0;
}

// Gives each test a real game thread running section_procedure, while the test body itself plays
// the window thread.
class GameThread : public ::testing::Test {
 protected:
  void SetUp() override {
    headless_main_window();
    if (protectmode.event == nullptr) protectmode.init();
    // Must come before the thread starts: a 1 left by the previous test's TearDown would make the
    // new thread return at once.
    stop_game = 0;
    mainthread.create_on(section_procedure, nullptr);
  }
  void TearDown() override {
    stop_game = 1;
    // The wait comes before final_clean because the thread reads mainthread in its loop. A thread
    // left suspended never sees stop_game, so tests must end with it resumed.
    EXPECT_EQ(host_thread_wait(mainthread.thread_handle, 5000), host_wait_signalled);
    mainthread.final_clean();
  }
  // Pumps between the looks at the flag, so this thread can still serve messages while the game
  // thread leaves the section. It gives up after 5000 rounds without failing, so a caller that
  // depends on the flag has to check it afterwards.
  static void pump_until(const std::atomic<int>& flag) {
    for (int i = 0; i < 5000 && !flag.load(); ++i) {
      pump();
      host_sleep(1);
    }
  }
};

TEST_F(GameThread, DisplayChangesDuringTheCopyAreDeferredAndOnlyTheFirstIsKept) {
  wants_inside = 1;
  while (!protectmode__is_inside()) host_sleep(1);
  host_send_message(main_window.window, host_wm_syscommand, host_sc_maximize, 0);
  EXPECT_EQ(mainthread.suspender_id, 0);  // resumed at once
  EXPECT_EQ(main_window.deferred.message, static_cast<std::uint32_t>(host_wm_syscommand));
  EXPECT_EQ(main_window.deferred.first, static_cast<std::uintptr_t>(host_sc_maximize));
  // Two more changes arrive while the slot is taken. Neither may overwrite the maximise, whichever
  // kind of message it is.
  host_send_message(main_window.window, host_wm_syscommand, host_sc_minimize, 0);
  main_window.send_switchtowindowed();
  EXPECT_EQ(main_window.deferred.first, static_cast<std::uintptr_t>(host_sc_maximize));
  EXPECT_FALSE(host_is_minimised(main_window.window));
  // The maximise saves the window position when it is carried out.
  main_window.saved_position = host_point{-12345, -12345};
  // Cleared before the leave is requested: the flag outlives a test, and an old 1 would end the
  // pumping before the game thread has left.
  has_left = 0;
  wants_leave = 1;
  pump_until(has_left);
  ASSERT_EQ(has_left.load(), 1);
  // Message 0 marks the slot as empty, ready for the next deferral.
  EXPECT_EQ(main_window.deferred.message, 0u);
  EXPECT_EQ(mainthread.suspender_id, 0);
  EXPECT_EQ(protectmode__is_inside(), 0);
  host_rect rect;
  ASSERT_TRUE(host_get_window_rect(main_window.window, &rect));
  EXPECT_EQ(main_window.saved_position.x, rect.left);  // the maximise was carried out
  EXPECT_EQ(main_window.saved_position.y, rect.top);
  // One more round, so that a minimise still waiting in the queue would show itself.
  pump();
  EXPECT_FALSE(host_is_minimised(main_window.window));  // the second change was dropped
}

// A system command needs its first word to tell maximise from minimise, but a registered message
// is told by its id alone, so both words stay 0.
TEST_F(GameThread, ADeferredRegisteredMessageKeepsNoParameters) {
  wants_inside = 1;
  while (!protectmode__is_inside()) host_sleep(1);
  main_window.send_switchtowindowed();
  EXPECT_EQ(main_window.deferred.message, main_window.message_id(row_switchtowindowed));
  EXPECT_EQ(main_window.deferred.first, 0u);
  EXPECT_EQ(main_window.deferred.second, 0);
  has_left = 0;
  wants_leave = 1;
  pump_until(has_left);
  EXPECT_EQ(main_window.deferred.message, 0u);
}

TEST_F(GameThread, AChangeWhileSuspendedIsIgnoredAndPaintOrDeactivationResume) {
  mainthread.suspend(display_change_restore);
  EXPECT_EQ(input.game_thread_running, 0);
  // The change has to be dropped before it tries to suspend again, because a second suspend ends
  // the program. The id staying at restore shows that it was.
  host_send_message(main_window.window, host_wm_syscommand, host_sc_maximize, 0);
  EXPECT_EQ(mainthread.suspender_id, display_change_restore);
  push_window_event(SDL_WINDOWEVENT_EXPOSED);
  pump();
  EXPECT_EQ(mainthread.suspender_id, 0);
  EXPECT_EQ(input.game_thread_running, 1);
  mainthread.suspend(display_change_minimise);
  host_send_message(main_window.window, host_wm_activate, host_wa_inactive, 0);  // not minimised
  EXPECT_EQ(mainthread.suspender_id, display_change_minimise);
  // The high word of the activation's first word says that the window is minimised. 0x10000 sets
  // it to 1 and resumes the thread, while the plain deactivation above, with 0 there, leaves it
  // suspended.
  host_send_message(main_window.window, host_wm_activate, host_wa_inactive | 0x10000u, 0);
  EXPECT_EQ(mainthread.suspender_id, 0);
  host_send_message(main_window.window, host_wm_activate, host_wa_active, 0);
}

// Each change holds the game thread until its own follow-up message: the deactivation for the
// minimise, the paint for the restore. Both wait in the queue, so the thread stays suspended until
// the pump.
TEST_F(GameThread, MinimiseSuspendsUntilTheDeactivationThatFollows) {
  host_send_message(main_window.window, host_wm_syscommand, host_sc_minimize, 0);
  // The deactivation was posted by the minimise and has not come yet.
  EXPECT_EQ(mainthread.suspender_id, display_change_minimise);
  pump();
  EXPECT_EQ(mainthread.suspender_id, 0);
  host_send_message(main_window.window, host_wm_syscommand, host_sc_restore, 0);
  EXPECT_EQ(mainthread.suspender_id, display_change_restore);
  pump();  // the paint
  EXPECT_EQ(mainthread.suspender_id, 0);
  EXPECT_FALSE(host_is_minimised(main_window.window));
}

TEST_F(GameThread, AnInactiveWindowMinimisedByTheWindowManagerResumesToo) {
  // The focus goes first, so the minimise finds a window that is already inactive and no further
  // focus loss will come to resume the thread.
  push_window_event(SDL_WINDOWEVENT_FOCUS_LOST);
  pump();
  ASSERT_EQ(input.window_active, 0);
  push_window_event(SDL_WINDOWEVENT_MINIMIZED);
  pump();
  EXPECT_TRUE(host_is_minimised(main_window.window));
  EXPECT_EQ(mainthread.suspender_id, 0);  // the deactivation that follows the minimise came
  push_window_event(SDL_WINDOWEVENT_RESTORED);
  pump();
  EXPECT_FALSE(host_is_minimised(main_window.window));
  EXPECT_EQ(mainthread.suspender_id, 0);
  push_window_event(SDL_WINDOWEVENT_FOCUS_GAINED);
  pump();
  EXPECT_EQ(input.window_active, 1);
}

// EXPECT_EXIT runs the block in a child process, so the suspension does not reach this fixture's
// thread and TearDown can still stop it.
TEST_F(GameThread, ASecondSuspendIsFatalWithBothIds) {
  EXPECT_EXIT(
      {
        mainthread.suspend(1);
        mainthread.suspend(2);
      },
      ::testing::ExitedWithCode(1),
      literal("mainthread_class::suspend\nalready suspended: id of who previously had suspended:1 the caller's id "
              "who wanted to suspend:2"));
}

TEST_F(GameThread, AResumeByAnotherSuspenderIsFatal) {
  EXPECT_EXIT(
      {
        mainthread.suspend(1);
        mainthread.resume(3);
      },
      ::testing::ExitedWithCode(1),
      literal("fatalerror\nmainthread_class::resume: suspender id:1 differ from caller id:3"));
}

// The resume returns the suspend count from before the call, and 1 is the one good value. A
// running thread gives 0; two suspends give 2, which leaves the thread suspended once. A null
// handle fails before there is any count.
TEST_F(GameThread, TheResumeChecksItsResult) {
  EXPECT_EXIT(main_thread__resume(mainthread.thread_handle), ::testing::ExitedWithCode(1),
              literal("fatalerror\nmain_thread__resume: ResumeThread return value was 0, thread was not suspended"));
  EXPECT_EXIT(
      {
        host_thread_suspend(mainthread.thread_handle);
        host_thread_suspend(mainthread.thread_handle);
        main_thread__resume(mainthread.thread_handle);
      },
      ::testing::ExitedWithCode(1),
      literal("fatalerror\nmain_thread_resume: ResumeThread return value greater than 1, the specified thread is "
              "still suspended:2"));
  EXPECT_EXIT(main_thread__resume(nullptr), ::testing::ExitedWithCode(1),
              literal("main_thread__resume: ResumeThread\ninvalid thread handle"));
}

TEST_F(GameThread, GlideRequestsOfTheGameThreadObject) {
  // The window thread itself may use the forwarders (a direct call).
  EXPECT_EQ(mainthread.glide_start(nullptr), 0);
  EXPECT_EQ(mainthread.glide_close(), 1);
}

}  // namespace
