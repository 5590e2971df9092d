// Fatal reports with a display (run under Xvfb): the report is on stderr,
// a real box titled "fatalerror" is shown, and once it is closed the
// process ends with exit code 1. Skipped without a display.
#include <gtest/gtest.h>

#include "platform/host/message_box.h"
#include "platform/host/window.h"

#if defined(VESK_HAVE_X11)
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <thread>

#include <SDL.h>
#include <SDL_syswm.h>

#include "core/report.h"
#include "platform/main_window.h"
#include "platform/mainthread.h"
#include "platform_test_support.h"
#include "tests/x11/x11_tools.h"

namespace {

// Closes the window titled title once it appears, as a user would, and
// again every half second while it stays: a box found while it is still
// being set up may miss the first close, and a sanitizer build on a busy
// machine may take many seconds to show it. The thread ends with the process.
void close_box_when_shown(const char* title) {
  std::thread([title] {
    Display* display = XOpenDisplay(nullptr);
    if (display == nullptr) return;
    bool told = false;
    for (int i = 0; i < 4800; ++i) {
      Window box = x11_find_window(display, DefaultRootWindow(display), title);
      if (box != 0) {
        if (!told) std::fprintf(stderr, "closing the box %s\n", title);
        told = true;
        usleep(100000);
        x11_close(display, box);
        usleep(400000);
      }
      usleep(25000);
    }
  }).detach();
}

std::uint32_t failing_game_thread(void*) {
  host_sleep(50);
  fatalerror("game thread report under X");
}

TEST(Xvfb, AFatalReportOnTheGameThreadShowsABoxAndEndsWithOne) {
  if (!host_display_present()) GTEST_SKIP() << "no display";
  EXPECT_EXIT(
      {
        XInitThreads();
        close_box_when_shown("fatalerror");
        system_environment_install_hooks();
        system_environment.init();
        mainthread.create_on(failing_game_thread, nullptr);
        system_environment_message_loop();
      },
      ::testing::ExitedWithCode(1), "fatalerror\ngame thread report under X\n(.|\n)*closing the box fatalerror");
}

TEST(Xvfb, AFatalReportOnTheWindowThreadShowsABoxAndEndsWithOne) {
  if (!host_display_present()) GTEST_SKIP() << "no display";
  EXPECT_EXIT(
      {
        XInitThreads();
        close_box_when_shown("fatalerror");
        system_environment_install_hooks();
        system_environment.init();
        mainthread.create();
        for (int i = 0; i < 50; ++i) {
          pump();
          host_sleep(2);
        }
        fatalerror("window thread report under X");
      },
      ::testing::ExitedWithCode(1), "fatalerror\nwindow thread report under X\n(.|\n)*closing the box fatalerror");
}

// An X error of the program's own calls (here a request for a window that
// does not exist, on SDL's connection) does not end the process inside Xlib:
// the message loop reports it.
TEST(Xvfb, AFatalReportFollowsAnXErrorOfTheProgramsCalls) {
  if (!host_display_present()) GTEST_SKIP() << "no display";
  EXPECT_EXIT(
      {
        XInitThreads();
        close_box_when_shown("GetMessage");
        system_environment_install_hooks();
        system_environment.init();
        SDL_SysWMinfo info;
        SDL_VERSION(&info.version);
        if (!SDL_GetWindowWMInfo(host_sdl_window(main_window.get_window()), &info)) _exit(3);
        XDestroyWindow(info.info.x11.display, 0x1fffffff);
        XSync(info.info.x11.display, False);
        std::fprintf(stderr, "the request went out\n");
        mainthread.create();
        system_environment_message_loop();
      },
      ::testing::ExitedWithCode(1),
      "the request went out\n(.|\n)*GetMessage\nX error: BadWindow \\(invalid Window parameter\\), request "
      "X_DestroyWindow \\(4\\.0\\), resource 0x1fffffff\n(.|\n)*closing the box GetMessage");
}

// The box of a long report (a damaged file's line quoted whole, and a word
// longer than any line) is wrapped to the screen: all of it, its button
// with it, lies on the screen.
TEST(Xvfb, TheBoxOfALongReportFitsTheScreen) {
  if (!host_display_present()) GTEST_SKIP() << "no display";
  EXPECT_EXIT(
      {
        XInitThreads();
        std::thread([] {
          Display* display = XOpenDisplay(nullptr);
          if (display == nullptr) return;
          const Window root = DefaultRootWindow(display);
          for (int i = 0; i < 4800; ++i) {
            const Window box = x11_find_window(display, root, "long report");
            XWindowAttributes a{};
            if (box != 0 && XGetWindowAttributes(display, box, &a) && a.map_state == IsViewable) {
              int x = 0, y = 0;
              Window child = 0;
              XTranslateCoordinates(display, box, root, 0, 0, &x, &y, &child);
              const int screen = DisplayWidth(display, DefaultScreen(display));
              std::fprintf(stderr, "box at %d width %d on a screen of %d: fits %d\n", x, a.width, screen,
                           x >= 0 && a.width > 0 && x + a.width <= screen ? 1 : 0);
              for (;;) {
                x11_close(display, box);
                usleep(400000);
              }
            }
            usleep(25000);
          }
        }).detach();
        system_environment_install_hooks();
        system_environment.init();
        std::string text = "project file:: A file megsérült ! (line: ";
        for (int i = 0; i < 60; ++i) text += "word" + std::to_string(i) + " ";
        text += std::string(300, 'x') + ") (file: game/user_player.vesk)";
        host_message_box("long report", text.c_str(), 0x10010);
        _exit(0);
      },
      ::testing::ExitedWithCode(0), "fits 1\n");
}

// Under an X server with no fonts to load (VESK_TEST_BOX_FAILS set by the
// test's command) SDL cannot show its box: the report is on stderr with
// SDL's text beside it, and the program ends with 1 at once.
bool box_fails_here() { return host_display_present() && std::getenv("VESK_TEST_BOX_FAILS") != nullptr; }

std::uint32_t failing_game_thread_without_box(void*) {
  host_sleep(50);
  fatalerror("game thread report without a box");
}

TEST(XvfbBoxFails, AFatalReportWhoseBoxCannotBeShownEndsWithOneAtOnce) {
  if (!box_fails_here()) GTEST_SKIP() << "needs an X server without fonts";
  struct row {
    const char* thread;
    const char* text;
  };
  for (const row& r : {row{"game", "game thread report without a box"}, row{"window", "window thread report without a box"}}) {
    SCOPED_TRACE(r.thread);
    const auto start = std::chrono::steady_clock::now();
    EXPECT_EXIT(
        {
          XInitThreads();
          system_environment_install_hooks();
          system_environment.init();
          if (r.thread[0] == 'g') {
            mainthread.create_on(failing_game_thread_without_box, nullptr);
            system_environment_message_loop();
          }
          mainthread.create();
          pump();
          fatalerror(r.text);
        },
        ::testing::ExitedWithCode(1),
        "fatalerror\n" + std::string(r.text) + "\nthe box could not be shown: .+");
    // A box that nobody can close would hold the process until killed.
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(4));
  }
}

TEST(Xvfb, TheMainWindowIsTitledVeskOnTheDisplay) {
  if (!host_display_present()) GTEST_SKIP() << "no display";
  EXPECT_EXIT(
      {
        XInitThreads();
        headless_main_window();
        Display* display = XOpenDisplay(nullptr);
        Window window = 0;
        for (int i = 0; i < 100 && window == 0; ++i) {
          pump();
          window = x11_find_window(display, DefaultRootWindow(display), "Vesk");
          host_sleep(20);
        }
        std::fprintf(stderr, "found %d\n", window != 0 ? 1 : 0);
        _exit(0);
      },
      ::testing::ExitedWithCode(0), "found 1");
}

}  // namespace

#else

TEST(Xvfb, NeedsX11) { GTEST_SKIP() << "built without X11"; }

#endif
