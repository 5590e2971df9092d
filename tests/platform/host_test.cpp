// The host layer's threads, events, registered numbers and sends.
#include <gtest/gtest.h>
#include <signal.h>

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <thread>

#include "platform/host/error.h"
#include "platform/host/keyboard.h"
#include "platform/host/message_box.h"
#include "platform/host/signals.h"
#include "platform/host/thread.h"
#include "platform_test_support.h"

namespace {

// Checks the host layer through its own calls: thread suspend counts and exit codes, event waits,
// text wrapping, quit signals, key translation, registered numbers, sends between threads and
// timers. The thread tests start a procedure suspended, resume it and judge its progress by
// thread_steps, a counter they share and reset. The procedures borrow a stop flag or a record from
// the test's stack, so a thread must have ended before its test returns. Where a headless main
// window is made, the test's own thread plays the window thread and has to serve requests or pump
// messages itself.
std::atomic<int> thread_steps{0};

// Passes the gate once per round, before counting, so a suspend takes hold between two steps and
// at most one step can still follow it. The 42 is what the exit code check looks for.
std::uint32_t counting_procedure(void* argument) {
  auto* stop = static_cast<std::atomic<int>*>(argument);
  while (!stop->load()) {
    host_thread_gate();
    ++thread_steps;
    host_sleep(1);
  }
  return 42;
}

TEST(HostThread, CreatedSuspendedResumedAndEndedWithItsCode) {
  std::atomic<int> stop{0};
  thread_steps = 0;
  std::uint32_t id = 0;
  host_thread* thread = host_thread_create_suspended(counting_procedure, &stop, 100000, &id);
  ASSERT_NE(thread, nullptr);
  EXPECT_NE(id, 0u);
  host_sleep(30);
  EXPECT_EQ(thread_steps.load(), 0);  // still waiting for its first resume
  EXPECT_EQ(host_thread_wait(thread, 10), host_wait_timeout);
  // Resume answers the suspend count from before the call: 1 from the suspended creation, then 0.
  EXPECT_EQ(host_thread_resume(thread), 1);
  EXPECT_EQ(host_thread_resume(thread), 0);  // was not suspended
  while (thread_steps.load() < 3) host_sleep(1);
  std::uint32_t code = 0;
  // While the thread runs, the exit code call answers 0; it answers 1 once the thread has ended
  // and the code can be read.
  EXPECT_EQ(host_thread_exit_code(thread, &code), 0);
  stop = 1;
  EXPECT_EQ(host_thread_wait(thread, 5000), host_wait_signalled);
  EXPECT_EQ(host_thread_exit_code(thread, &code), 1);
  EXPECT_EQ(code, 42u);
  EXPECT_EQ(host_thread_close(thread), 1);
}

TEST(HostThread, TheGateHoldsASuspendedThread) {
  std::atomic<int> stop{0};
  thread_steps = 0;
  host_thread* thread = host_thread_create_suspended(counting_procedure, &stop, 100000, nullptr);
  ASSERT_NE(thread, nullptr);
  host_thread_resume(thread);
  while (thread_steps.load() < 2) host_sleep(1);
  // Suspends add up, and the call answers the count before it: 0, then 1. Two resumes are needed
  // to open the gate again, answering 2 and 1.
  EXPECT_EQ(host_thread_suspend(thread), 0);
  EXPECT_EQ(host_thread_suspend(thread), 1);
  host_sleep(20);
  // Sampled after a pause, so that the thread has had time to reach its gate. One extra step is
  // allowed for a thread that was already past the gate but had not counted yet. With held at 7,
  // the count may reach 8 while suspended and must get to 10 after the last resume.
  int held = thread_steps.load();
  host_sleep(30);
  EXPECT_LE(thread_steps.load(), held + 1);
  EXPECT_EQ(host_thread_resume(thread), 2);
  host_sleep(20);
  EXPECT_LE(thread_steps.load(), held + 1);  // one suspend is still open
  EXPECT_EQ(host_thread_resume(thread), 1);
  while (thread_steps.load() < held + 3) host_sleep(1);
  stop = 1;
  EXPECT_EQ(host_thread_wait(thread, 5000), host_wait_signalled);
  host_thread_close(thread);
}

// A thread comes to rest at its closed gate, at its end, or while the window
// thread serves its request; a thread that keeps running never does.
std::uint32_t busy_procedure(void* argument) {
  auto* stop = static_cast<std::atomic<int>*>(argument);
  while (!stop->load()) {
    ++thread_steps;
    host_sleep(1);
  }
  return 0;
}

// Carries the sender's own handle to the window thread and the wait's answer back. The test
// presets result to 99, so a request that was never served can't pass for an answer.
struct held_check {
  host_thread* thread;
  std::atomic<int> result;
};

// Its request checks, on the window thread, whether the sender is at rest.
std::uint32_t sending_procedure(void* argument) {
  host_call_on_window_thread(
      [](void* raw) {
        auto* check = static_cast<held_check*>(raw);
        // Takes the place of the suspend that the test makes itself for the other kinds. The
        // sender is inside its call at this moment, so it counts as stopped without reaching a
        // gate.
        host_thread_suspend(check->thread);
        check->result = host_thread_wait_stopped(check->thread, 1000);
      },
      argument);
  return 0;
}

// Runs the four situations in turn with a fresh thread. Three must be reported as stopped; the
// running one, whose procedure has no gate, must make the wait time out even though it was
// suspended.
TEST(HostThread, AStoppedThreadIsAtItsGateAtItsEndOrHeldByTheWindowThread) {
  headless_main_window();
  enum kind { at_gate, ended, held, running };
  for (kind k : {at_gate, ended, held, running}) {
    SCOPED_TRACE(static_cast<int>(k));
    // For the ended kind the flag is set from the start, so the loop is never entered and the
    // thread returns at once after its resume.
    std::atomic<int> stop{k == ended ? 1 : 0};
    held_check check = {nullptr, {99}};
    host_thread* thread = nullptr;
    if (k == held) {
      thread = host_thread_create_suspended(sending_procedure, &check, 100000, nullptr);
      // Filled in before the resume, because the request reads the handle as soon as it is served.
      check.thread = thread;
    } else {
      thread = host_thread_create_suspended(k == running ? busy_procedure : counting_procedure, &stop, 100000,
                                            nullptr);
    }
    ASSERT_NE(thread, nullptr);
    host_thread_resume(thread);
    if (k == ended) {
      ASSERT_EQ(host_thread_wait(thread, 5000), host_wait_signalled);
    }
    // Cleared after the resume, so the loop below waits for a step counted from here on. The
    // thread of the previous round has already been waited for and can't add to it.
    thread_steps = 0;
    if (k == at_gate || k == running) {
      while (thread_steps.load() == 0) host_sleep(1);  // past its first gate
    }
    if (k != held) host_thread_suspend(thread);
    if (k == held) {
      while (host_serve_requests() == 0) host_sleep(1);
      EXPECT_EQ(check.result.load(), host_wait_signalled);
    } else {
      // The running thread gets only 100 ms because the timeout is the expected answer; the others
      // may take up to 5000.
      EXPECT_EQ(host_thread_wait_stopped(thread, k == running ? 100 : 5000),
                k == running ? host_wait_timeout : host_wait_signalled);
    }
    // The flag goes first, then the resume. A thread held at its gate takes one more step, sees
    // the flag and ends; without the resume it would stay at the gate and the wait below would
    // time out.
    stop = 1;
    host_thread_resume(thread);
    EXPECT_EQ(host_thread_wait(thread, 5000), host_wait_signalled);
    host_thread_close(thread);
  }
}

// Resume and suspend answer -1 for a null handle, which can't be confused with a suspend count
// since those start at 0.
TEST(HostThread, NullHandlesFailWithAText) {
  EXPECT_EQ(host_thread_resume(nullptr), -1);
  EXPECT_NE(host_last_error_text(), nullptr);
  EXPECT_EQ(host_thread_suspend(nullptr), -1);
  EXPECT_EQ(host_thread_wait(nullptr, 0), host_wait_failed);
}

// Unlike resume and suspend, the priority calls accept a null handle. Setting answers 1 whether or
// not the raise took effect, so the value read back may be 15, 1 or still 0.
TEST(HostThread, PriorityRequestsNeverFailAndNormalReadsBackAsZero) {
  EXPECT_EQ(host_thread_set_priority(nullptr, 15), 1);
  int raised = host_thread_get_priority(nullptr);
  EXPECT_TRUE(raised == 0 || raised == 15 || raised == 1) << raised;
  EXPECT_EQ(host_thread_set_priority(nullptr, 0), 1);
  EXPECT_EQ(host_thread_get_priority(nullptr), 0);
}

// The first argument of the create call picks manual reset, and the second leaves the event unset.
// A wait of 0 only polls: the first one that succeeds uses up the automatic event, while the
// manual one stays set until it is reset.
TEST(HostEvent, AutoResetReleasesOneWaitManualResetStays) {
  host_event* automatic = host_event_create(0, 0);
  EXPECT_EQ(host_event_wait(automatic, 0), host_wait_timeout);
  host_event_set(automatic);
  EXPECT_EQ(host_event_wait(automatic, 0), host_wait_signalled);
  EXPECT_EQ(host_event_wait(automatic, 0), host_wait_timeout);
  host_event* manual = host_event_create(1, 0);
  host_event_set(manual);
  EXPECT_EQ(host_event_wait(manual, 0), host_wait_signalled);
  EXPECT_EQ(host_event_wait(manual, 0), host_wait_signalled);
  host_event_reset(manual);
  EXPECT_EQ(host_event_wait(manual, 5), host_wait_timeout);
  host_event_close(automatic);
  host_event_close(manual);
}

TEST(HostEvent, ClosingAWaitedEventWakesTheWaiterWithAFailedWait) {
  host_event* event = host_event_create(0, 0);
  std::atomic<int> result{99};
  std::thread waiter([&] { result = host_event_wait(event, host_infinite); });
  // Gives the waiter time to enter its endless wait before the close. If the close did not wake
  // it, the join would hang.
  host_sleep(20);
  host_event_close(event);
  waiter.join();
  EXPECT_EQ(result.load(), host_wait_failed);
}

// Columns count characters, not bytes: the nine letters of the first accented word take 13 bytes
// in UTF-8 and still fit 9 columns. The blank at a wrap becomes the line break, breaks already in
// the text are kept, and a word longer than the line is cut at the column.
TEST(HostMessageBox, LongLinesAreWrappedAtBlanksOrWithinAWordThatIsLonger) {
  struct row {
    const char* text;
    int columns;
    const char* shown;
  } rows[] = {
      {"short line", 10, "short line"},
      {"a report that is long", 10, "a report\nthat is\nlong"},
      {"exactly ten and more", 10, "exactly\nten and\nmore"},
      {"0123456789 next", 10, "0123456789\nnext"},
      {"abcdefghijklmnopqrstuvwxyz", 10, "abcdefghij\nklmnopqrst\nuvwxyz"},
      {"two\n\nlines of it, both long enough", 12, "two\n\nlines of it,\nboth long\nenough"},
      {"ends in a break\n", 8, "ends in\na break\n"},
      {"árvíztűrő tükörfúrógép", 9, "árvíztűrő\ntükörfúró\ngép"},
      {"", 5, ""},
  };
  for (const row& r : rows) {
    char* shown = host_message_box_wrapped(r.text, r.columns);
    ASSERT_NE(shown, nullptr);
    EXPECT_EQ(std::string(shown), r.shown) << r.text;
    // The wrapped text is a separate allocation that the caller releases with free.
    std::free(shown);
  }
}

// In a process of its own: the handlers stay installed.
TEST(HostSignals, AQuitSignalIsARequestASecondEndsTheProcessAndSigxfszIsIgnored) {
  // The first signal is only recorded, taking host_quit_signal from 0 to 15, which is SIGTERM. The
  // second kills the process, so "still running" must not appear; the $ at the end of the pattern
  // makes any further output fail.
  EXPECT_EXIT(
      {
        host_signals_install();
        struct sigaction file_size = {};
        sigaction(SIGXFSZ, nullptr, &file_size);
        std::fprintf(stderr, "before %d\n", host_quit_signal());
        raise(SIGTERM);
        std::fprintf(stderr, "asked by %d, SIGXFSZ ignored %d\n", host_quit_signal(), file_size.sa_handler == SIG_IGN);
        raise(SIGINT);
        std::fprintf(stderr, "still running\n");
        _exit(0);
      },
      ::testing::KilledBySignal(SIGINT), "before 0\nasked by 15, SIGXFSZ ignored 1\n$");
}

TEST(HostWindow, RegisteredNamesGiveTheSameNumber) {
  std::uint32_t a = host_register_window_message("host test one");
  std::uint32_t b = host_register_window_message("host test two");
  EXPECT_GE(a, static_cast<std::uint32_t>(host_wm_registered_first));
  EXPECT_NE(a, b);
  EXPECT_EQ(host_register_window_message("host test one"), a);
  // An empty or null name gets 0, which lies outside the registered range.
  EXPECT_EQ(host_register_window_message(""), 0u);
  EXPECT_EQ(host_register_window_message(nullptr), 0u);
}

// The extended flag separates keys that share a code: the left arrow and keypad 4 both give 0x25,
// with 1 and 0. Num Lock turns keypad 4 into the digit 0x64. Right Ctrl and right Alt are
// extended, right Shift is not, and an unknown scancode gives code 0.
TEST(HostKeyboard, ExtendedKeysAndTheKeypad) {
  struct row {
    SDL_Scancode scancode;
    std::uint32_t modifiers;
    std::uint32_t code;
    std::uint32_t extended;
  };
  const row rows[] = {
      {SDL_SCANCODE_LEFT, 0, 0x25, 1},       {SDL_SCANCODE_KP_4, 0, 0x25, 0},
      {SDL_SCANCODE_KP_4, KMOD_NUM, 0x64, 0}, {SDL_SCANCODE_HOME, 0, 0x24, 1},
      {SDL_SCANCODE_KP_ENTER, 0, 0x0D, 1},   {SDL_SCANCODE_RETURN, 0, 0x0D, 0},
      {SDL_SCANCODE_KP_DIVIDE, 0, 0x6F, 1},  {SDL_SCANCODE_RCTRL, 0, 0x11, 1},
      {SDL_SCANCODE_LCTRL, 0, 0x11, 0},      {SDL_SCANCODE_RALT, 0, 0x12, 1},
      {SDL_SCANCODE_RSHIFT, 0, 0x10, 0},     {SDL_SCANCODE_INSERT, 0, 0x2D, 1},
      {SDL_SCANCODE_DELETE, 0, 0x2E, 1},     {SDL_SCANCODE_PAGEDOWN, 0, 0x22, 1},
      {SDL_SCANCODE_KP_PERIOD, 0, 0x2E, 0},  {SDL_SCANCODE_KP_PERIOD, KMOD_NUM, 0x6E, 0},
      {SDL_SCANCODE_F24, 0, 0x87, 0},        {SDL_SCANCODE_UNKNOWN, 0, 0, 0},
  };
  for (const row& r : rows) {
    host_virtual_key key = host_key_from_scancode(r.scancode, r.modifiers);
    EXPECT_EQ(key.code, r.code) << SDL_GetScancodeName(r.scancode);
    EXPECT_EQ(key.extended, r.extended) << SDL_GetScancodeName(r.scancode);
  }
}

// A request from another thread is served by the window thread's loop and
// its result handed back; on the window thread a send is a direct call.
TEST(HostSend, RequestsFromAnotherThreadAreServedByTheWindowThread) {
  headless_main_window();
  static std::uint32_t echo = host_register_window_message("host test echo");
  // Static, because the function that writes it is passed as a plain pointer and can't capture.
  static std::uint32_t served_on = 0;
  // An echo through a registered number that the main window does not know
  // reaches the default handling and answers 0; the timer row answers 0 too.
  std::atomic<int> done{0};
  std::intptr_t result = -1;
  // done is set last, after both calls have returned. The loop below must keep pumping until then,
  // or the sender would stay blocked and the join would never finish.
  std::thread sender([&] {
    result = host_send_message(main_window.window, echo, 1, 2);
    host_call_on_window_thread([](void*) { served_on = host_current_thread_id(); }, nullptr);
    done = 1;
  });
  host_message message;
  while (!done.load()) {
    while (host_peek_message(&message)) host_dispatch_message(&message);
  }
  sender.join();
  EXPECT_EQ(result, 0);
  EXPECT_EQ(served_on, host_current_thread_id());
  EXPECT_EQ(host_send_message(nullptr, echo, 0, 0), 0);
}

TEST(HostTimer, PostsTimerMessagesAtItsInterval) {
  headless_main_window();
  ASSERT_EQ(host_set_timer(main_window.window, 77, 5), 1);
  host_message message;
  int ticks = 0;
  // Gives up after 2000 rounds of about 1 ms, so a timer that never fires fails the test instead
  // of hanging it.
  for (int i = 0; i < 2000 && ticks < 3; ++i) {
    while (host_peek_message(&message)) {
      if (message.message == host_wm_timer && message.first == 77) ++ticks;
      host_dispatch_message(&message);
    }
    host_sleep(1);
  }
  EXPECT_EQ(ticks, 3);
  EXPECT_EQ(host_kill_timer(main_window.window, 77), 1);
  // The first kill removed the timer, so the second finds none and answers 0.
  EXPECT_EQ(host_kill_timer(main_window.window, 77), 0);
}

}  // namespace
