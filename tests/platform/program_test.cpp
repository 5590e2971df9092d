// The program as a whole, each run in a process of its own: start-up, the
// game thread, Escape, the wait for the game thread, and the fatal paths of
// either thread.
#include <gtest/gtest.h>

#include <cfloat>
#include <cmath>
#include <csignal>
#include <cstdio>
#include <thread>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include "core/report.h"
#include "platform/game_main_loop.h"
#include "platform/host/message_box.h"
#include "platform/mainthread.h"
#include "platform/protectmode.h"
#include "platform/platform_hooks.h"
#include "platform_test_support.h"

namespace {

// The state of the game is the window thread's: a helper thread reads it
// and pushes its events there.
bool game_running_seen() {
  bool running = false;
  // The lambda captures nothing and so converts to a plain function pointer; its result goes
  // through raw into a local variable here. The call therefore has to be finished on the window
  // thread before this function goes on.
  host_call_on_window_thread(
      [](void* raw) {
        *static_cast<bool*>(raw) =
            mainthread.running && input.window_active && input.game_thread_running && main_window.window != nullptr;
      },
      &running);
  return running;
}

// Waits (at most 10 s) until the game thread runs and the window is active.
bool wait_for_running_game() {
  for (int i = 0; i < 10000; ++i) {
    // The order matters: until the window thread has started there is nobody to run the call that
    // game_running_seen makes.
    if (host_window_started() && game_running_seen()) return true;
    host_sleep(1);
  }
  return false;
}

// Runs events() on the window thread, which pushes SDL events.
void on_window_thread(void (*events)()) {
  // The one void* argument carries the function pointer itself, so events must be a plain function
  // or a lambda without captures.
  host_call_on_window_thread([](void* raw) { reinterpret_cast<void (*)()>(raw)(); }, reinterpret_cast<void*>(events));
}

// Call this before vesk_main, which keeps the calling thread busy until the program ends. The
// thread is detached because the process exits without joining it. If the game does not come up in
// time, no key is pressed.
void press_escape_when_running() {
  std::thread([] {
    if (!wait_for_running_game()) return;
    host_sleep(50);
    on_window_thread([] {
      push_key(true, SDL_SCANCODE_ESCAPE);
      push_key(false, SDL_SCANCODE_ESCAPE);
    });
  }).detach();
}

TEST(Program, StartsRunsTheGameThreadAndEndsWithZeroOnEscape) {
  // The block runs in a child process, and both its exit code and its stderr text have to match.
  // _exit runs no destructors and flushes no streams, hence the fflush before it.
  EXPECT_EXIT(
      {
        press_escape_when_running();
        int code = vesk_main();
        std::fprintf(stderr, "vesk_main returned %d\n", code);
        std::fflush(nullptr);
        _exit(code);
      },
      ::testing::ExitedWithCode(0), "vesk_main returned 0");
}

// The game thread runs the loop that a higher library registered, not the
// stand-in: a loop that returns at once ends the program with 0 without any
// key, which the stand-in never does.
void registered_game_loop() {
  // Prints 1 when it runs off the window thread. Returning straight away is what lets the program
  // end.
  std::fprintf(stderr, "registered loop ran on the game thread: %d\n", !host_is_window_thread());
}

TEST(Program, TheGameThreadRunsTheRegisteredLoop) {
  // The hook has to be set before vesk_main starts the game thread. It changes only in the child
  // process, so the other tests keep their loop. The pattern also fixes the order: the loop's line
  // comes directly before the return of vesk_main.
  EXPECT_EXIT(
      {
        press_escape_when_running();  // ends the stand-in, which would not print the line
        game_main_loop_hook = registered_game_loop;
        int code = vesk_main();
        std::fprintf(stderr, "vesk_main returned %d\n", code);
        std::fflush(nullptr);
        _exit(code);
      },
      ::testing::ExitedWithCode(0), "registered loop ran on the game thread: 1\nvesk_main returned 0");
}

// A program that does not register the software engine stops at start with
// the report instead of running a display without an engine.
TEST(Program, StartUpWithoutTheSoftwareEngineRegisteredIsFatal) {
  // The _exit(0) is reached only if start-up goes through without the engine, and its code then
  // fails the test.
  EXPECT_EXIT(
      {
        software_engine = software_engine_unregistered;
        vesk_main();
        _exit(0);
      },
      ::testing::ExitedWithCode(1), literal("software_engine_services\nthe software engine is not registered"));
}

TEST(Program, TheCloseButtonAndAltF4LeaveItRunning) {
  EXPECT_EXIT(
      {
        std::thread([] {
          if (!wait_for_running_game()) return;
          // The modifier is set on each event by hand, because pushed events do not pass through
          // SDL's own keyboard state. Left Alt is released last, as a user would do it.
          on_window_thread([] {
            push_window_event(SDL_WINDOWEVENT_CLOSE);
            push_key(true, SDL_SCANCODE_LALT, KMOD_LALT);
            push_key(true, SDL_SCANCODE_F4, KMOD_LALT);
            push_key(false, SDL_SCANCODE_F4, KMOD_LALT);
            push_key(false, SDL_SCANCODE_LALT);
          });
          // Gives the window thread time to act on the close and on Alt+F4; a state read at once
          // would prove nothing.
          host_sleep(300);
          // The state is printed before Escape is pushed, in the same call, so the key cannot have
          // changed it yet.
          on_window_thread([] {
            std::fprintf(stderr, "still running: %d %d\n", main_window.window != nullptr ? 1 : 0,
                         static_cast<int>(mainthread.running));
            push_key(true, SDL_SCANCODE_ESCAPE);
          });
        }).detach();
        _exit(vesk_main());
      },
      ::testing::ExitedWithCode(0), "still running: 1 1");
}

TEST(Program, StartUpWritesNothingButBuildsTheConsoleAndTheGlobalBlock) {
  // Calls init() directly instead of vesk_main and runs no message loop. All the values go out as
  // one line, so the comparison covers them together.
  EXPECT_EXIT(
      {
        press_escape_when_running();
        system_environment_install_hooks();
        system_environment.init();
        std::fprintf(stderr, "console %d block %d windowed %d %dx%dx%d modes %d %d\n",
                     output_dialog.handle != nullptr ? 1 : 0, static_cast<int>(memory_global_block_size),
                     static_cast<int>(system_environment.windowed), static_cast<int>(system_environment.width),
                     static_cast<int>(system_environment.height),
                     static_cast<int>(system_environment.bits_per_pixel), static_cast<int>(input.mouse.mode_windowed),
                     static_cast<int>(input.mouse.mode_fullscreen));
        _exit(0);
      },
      ::testing::ExitedWithCode(0), literal("console 1 block 1000000 windowed 1 640x480x16 modes 1 1"));
}

// Never returns, so a wait for this thread can only time out.
std::uint32_t stuck_procedure(void*) {
  for (;;) host_sleep(10);
}

TEST(Program, AGameThreadStillRunningAfter5000MillisecondsIsFatal) {
  // The break is sent before the message loop starts, so the loop ends although the game thread
  // still runs. The wait that follows must end the process itself: if it returned, the block would
  // run out and the test would fail. The test takes about five seconds.
  EXPECT_EXIT(
      {
        system_environment_install_hooks();
        system_environment.init();
        mainthread.create_on(stuck_procedure, nullptr);
        main_window.send_breakmainloop();
        system_environment_message_loop();
        main_thread__wait_for_terminating();
      },
      ::testing::ExitedWithCode(1),
      literal("fatalerror\nmain_thread__wait_for_terminating: WaitForSingleObject: WAIT_TIMEOUT: :5000"));
}

// Boxes report the thread they are shown from.
void box_reporting_thread(const char* title, const char* text, std::uint32_t style) {
  // Written before the box is shown, so this line precedes the title and text in the expected
  // output.
  std::fprintf(stderr, "box on the window thread: %d\n", host_is_window_thread());
  host_message_box(title, text, style);
}

std::uint32_t failing_procedure(void*) {
  host_sleep(20);
  // fatalerror does not return, so no return value is needed after it.
  fatalerror("game thread report");
}

TEST(Program, AFatalReportOnTheGameThreadIsShownByTheWindowThread) {
  // The box hook is set after install_hooks, so that the installation cannot replace it. The
  // message loop has to run here because the report made on the game thread is shown by this
  // thread.
  EXPECT_EXIT(
      {
        system_environment_install_hooks();
        message_box_hook = box_reporting_thread;
        system_environment.init();
        mainthread.create_on(failing_procedure, nullptr);
        system_environment_message_loop();
      },
      ::testing::ExitedWithCode(1), "box on the window thread: 1\nfatalerror\ngame thread report");
}

TEST(Program, AFatalReportOnTheWindowThreadEndsWhileTheGameThreadRuns) {
  // Fifty rounds of pumping and 2 ms of sleep give the game thread about 100 ms to run, with its
  // messages dispatched meanwhile, before the report is made.
  EXPECT_EXIT(
      {
        system_environment_install_hooks();
        message_box_hook = box_reporting_thread;
        system_environment.init();
        mainthread.create();
        for (int i = 0; i < 50; ++i) {
          pump();
          host_sleep(2);
        }
        fatalerror("window thread report");
      },
      ::testing::ExitedWithCode(1), "box on the window thread: 1\nfatalerror\nwindow thread report");
}

std::uint32_t failing_system_call_procedure(void*) {
  // The report on the next line takes its second line, "invalid event handle", from this failure,
  // so no other host call should come between them.
  host_event_set(nullptr);  // fails, with the host's text
  windows_error__need_string("protectmode__enter: SetEvent");
}

TEST(Program, AFailedSystemCallOnTheGameThreadCarriesTheSystemText) {
  EXPECT_EXIT(
      {
        system_environment_install_hooks();
        system_environment.init();
        mainthread.create_on(failing_system_call_procedure, nullptr);
        system_environment_message_loop();
      },
      ::testing::ExitedWithCode(1), literal("protectmode__enter: SetEvent\ninvalid event handle"));
}

// Zero and negative sizes end with the plain title "fatalerror" and the size as it was given. A
// size that the heap refuses has another title and is given in K, as the next test shows.
TEST(Program, AGlobalBlockOfNoBytesIsFatal) {
  EXPECT_EXIT(
      {
        system_environment_install_hooks();
        memory__global_alloc(0);
      },
      ::testing::ExitedWithCode(1), literal("fatalerror\nfailed to allocate 0"));
  EXPECT_EXIT(
      {
        system_environment_install_hooks();
        memory__global_alloc(-5);
      },
      ::testing::ExitedWithCode(1), literal("fatalerror\nfailed to allocate -5"));
}

TEST(Program, AGlobalBlockThatTheHeapCannotGiveIsFatalWithItsTitle) {
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
  GTEST_SKIP() << "the sanitizer's allocator does not honour an address-space limit";
#else
  // The limit is 256 << 20 = 268435456 bytes, far below the 2000000000 asked for, so the
  // allocation fails whatever memory the machine has. The message divides by 1000, not 1024:
  // 2000000K. The limit holds for the child process only.
  EXPECT_EXIT(
      {
        system_environment_install_hooks();
        struct rlimit limit;
        limit.rlim_cur = limit.rlim_max = 256u << 20;
        setrlimit(RLIMIT_AS, &limit);
        memory__global_alloc(2000000000);
      },
      ::testing::ExitedWithCode(1), literal("memory__global_alloc\nfailed to allocate 2000000K"));
#endif
}

TEST(Program, TheProcessorFeatureWordIsReadAtStartUp) {
  // The result is the masked bit itself, not 0 or 1: mask 0x10 gives 16.
  EXPECT_EXIT(
      {
        system_environment_install_hooks();
        system_environment.init();
        std::fprintf(stderr, "tsc %u\n", system_environment.test_cpu_feature(0x10));
        _exit(0);
      },
      ::testing::ExitedWithCode(0), "tsc 16");
}

// The game thread's floating-point setting.
std::uint16_t control_word_seen = 0;

// Runs as the body of a game thread; raw points to the mode, where 1 asks for the overflow. The
// x87 control word belongs to each thread, so it has to be read here and not in the test.
std::uint32_t floating_point_procedure(void* raw) {
  floating_point_control.set_for_game();
  __asm__ __volatile__("fnstcw %0" : "=m"(control_word_seen));
  int mode = *static_cast<int*>(raw);
  if (mode == 1) {
    // volatile keeps the compiler from working out the product beforehand, which would leave no
    // overflow at run time.
    volatile long double big = LDBL_MAX;
    volatile long double result = big * big;  // x87 overflow: unmasked
    // The x87 unit reports a pending unmasked exception at the next floating-point instruction
    // that waits for it, so this addition makes sure the overflow shows up here.
    result = result + 1.0L;
    std::fprintf(stderr, "no exception %Lf\n", static_cast<long double>(result));
  }
  floating_point_control.restore();
  return 0;
}

TEST(FloatingPoint, TheGameThreadRunsSinglePrecisionNearestWithOverflowUnmasked) {
  int mode = 0;
  // The thread gets the address of a local variable, so the test has to wait for its end before
  // leaving. The same wait makes control_word_seen ready to read.
  host_thread* thread = host_thread_create_suspended(floating_point_procedure, &mode, 100000, nullptr);
  host_thread_resume(thread);
  ASSERT_EQ(host_thread_wait(thread, 5000), host_wait_signalled);
  host_thread_close(thread);
  EXPECT_EQ(control_word_seen & 0x0300, 0);     // precision 24 bits
  EXPECT_EQ(control_word_seen & 0x0C00, 0);     // round to nearest
  // The mask 0x3D leaves out bit 1, the denormal mask, so that setting is not checked. Of the bits
  // looked at, 0x35 lacks only 0x08, the overflow mask.
  EXPECT_EQ(control_word_seen & 0x003D, 0x35);  // IM, ZM, UM, PM masked; OM clear
  // volatile forces the division to happen at run time. It runs on the test's thread, after the
  // game thread has ended.
  volatile float zero = 0.0f;
  EXPECT_TRUE(std::isinf(1.0f / zero));  // division by zero gives infinity
}

// SIGFPE, or the sanitizer's report of it.
bool killed_by_floating_point_exception(int status) {
  // The child leaves with 0 when no exception came, so any other exit code counts as the
  // sanitizer's report.
  return (WIFSIGNALED(status) && WTERMSIG(status) == SIGFPE) || (WIFEXITED(status) && WEXITSTATUS(status) != 0);
}

TEST(FloatingPoint, AnOverflowRaisesAnExceptionInTheGameThread) {
  // The signal raised in the game thread ends the whole child process, so _exit(0) is reached only
  // without an exception. The pattern is empty because the text depends on who reports the signal.
  EXPECT_EXIT(
      {
        int mode = 1;
        host_thread* thread = host_thread_create_suspended(floating_point_procedure, &mode, 100000, nullptr);
        host_thread_resume(thread);
        host_thread_wait(thread, 5000);
        _exit(0);
      },
      killed_by_floating_point_exception, "");
}

}  // namespace
