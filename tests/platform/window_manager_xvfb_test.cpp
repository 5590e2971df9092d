// Runs under a virtual X server with a window manager (CTest's
// window_manager_under_xvfb): the windowed window can be maximised, a
// maximise goes fullscreen, and the switch back to windowed puts the window
// where it was. Skipped without a window manager.
#include <gtest/gtest.h>

#include <chrono>
#include <functional>

#include "display_fixture.h"

#if defined(VESK_HAVE_X11)
#include "tests/x11/x11_tools.h"

unsigned long x11_window_of(SDL_Window* window);

namespace {

// Serves the window's messages until the condition holds; false after the
// time-out (generous: a loaded machine may be slow to answer).
// X errors of windows that went meanwhile (the window manager's frames, a
// window made again) are left to the next poll.
int ignore_x_error(Display*, XErrorEvent*) { return 0; }

bool pump_until(const std::function<bool()>& condition, int seconds = 30) {
  const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(seconds);
  while (std::chrono::steady_clock::now() < until) {
    pump();
    if (condition()) return true;
    SDL_Delay(10);
  }
  return false;
}

class WindowManager : public DisplayTest {
 protected:
  void SetUp() override {
    DisplayTest::SetUp();
    display = XOpenDisplay(nullptr);
    if (display == nullptr || !x11_window_manager_runs(display)) GTEST_SKIP() << "needs a window manager";
    previous_handler = XSetErrorHandler(ignore_x_error);
  }
  void TearDown() override {
    if (previous_handler != nullptr) XSetErrorHandler(previous_handler);
    if (display != nullptr) XCloseDisplay(display);
    DisplayTest::TearDown();
  }
  Display* display = nullptr;
  XErrorHandler previous_handler = nullptr;
};

TEST_F(WindowManager, MaximiseGoesFullscreenAndSwitchToWindowedComesBackWhereItWas) {
  display_host__force_fixed_modes(1);
  screen.init();
  ASSERT_EQ(screen.mode_set(640, 480, 32, 1), 1);
  Window x = x11_window_of(window);
  ASSERT_NE(x, 0u);
  ASSERT_TRUE(pump_until([&] { return (x = x11_window_of(window)) != 0 && x11_viewable(display, x); })) << "the window is not shown";

  // The player moves the window somewhere (a request to the window manager,
  // as a drag is): that place is saved. The place is far from where the
  // window manager first puts a 640 x 480 window (the screen's middle, 193,
  // 164 with its frame), so that the window standing there is never taken
  // for one that has moved.
  constexpr int to_x = 80, to_y = 60;
  XMoveWindow(display, x, to_x, to_y);
  XFlush(display);
  x11_geometry placed{};
  // A window manager still taking the window on may drop the first request:
  // it is asked again every second, but only while the window is not there
  // yet (a second request that arrives late would move it once more).
  int polls = 0;
  const auto near_target = [&] {
    return placed.x != 0 && std::abs(placed.x - to_x) < 40 && std::abs(placed.y - to_y) < 40;
  };
  const auto moved = [&] {
    x = x11_window_of(window);
    placed = x11_window_geometry(display, x);
    if (!near_target() && ++polls % 100 == 0) {
      XMoveWindow(display, x, to_x, to_y);
      XFlush(display);
    }
    return near_target() && main_window.saved_position.x == placed.x && main_window.saved_position.y == placed.y;
  };
  ASSERT_TRUE(pump_until(moved)) << main_window.saved_position.x << "," << main_window.saved_position.y << " at "
                                 << placed.x << "," << placed.y;
  // Every request sent has been served, and the place saved is where the
  // window stands now.
  XSync(display, False);
  ASSERT_TRUE(pump_until(moved)) << main_window.saved_position.x << "," << main_window.saved_position.y << " at "
                                 << placed.x << "," << placed.y;

  // The window manager offers the maximise of the windowed style.
  EXPECT_TRUE(x11_property_has_atom(display, x, "_NET_WM_ALLOWED_ACTIONS", "_NET_WM_ACTION_MAXIMIZE_HORZ"));
  EXPECT_TRUE(x11_property_has_atom(display, x, "_NET_WM_ALLOWED_ACTIONS", "_NET_WM_ACTION_MAXIMIZE_VERT"));

  x11_request_maximise(display, x);
  const int screen_width = DisplayWidth(display, DefaultScreen(display));
  const int screen_height = DisplayHeight(display, DefaultScreen(display));
  const auto fullscreen = [&] {
    x = x11_window_of(window);
    const x11_geometry g = x11_window_geometry(display, x);
    return screen.current_request.windowed == 0 &&
           x11_property_has_atom(display, x, "_NET_WM_STATE", "_NET_WM_STATE_FULLSCREEN") &&
           !x11_property_has_atom(display, x, "_NET_WM_STATE", "_NET_WM_STATE_MAXIMIZED_VERT") && g.x == 0 &&
           g.y == 0 && g.width == screen_width && g.height == screen_height;
  };
  ASSERT_TRUE(pump_until(fullscreen)) << "the maximise did not go fullscreen";
  EXPECT_EQ(ddraw.primary_surface != nullptr && ddraw.display_mode_changed, 1);
  EXPECT_EQ(main_window.saved_position.x, placed.x);
  EXPECT_EQ(main_window.saved_position.y, placed.y);

  main_window.send_switchtowindowed();
  const auto back = [&] {
    x = x11_window_of(window);
    const x11_geometry g = x11_window_geometry(display, x);
    return screen.current_request.windowed == 1 && x11_viewable(display, x) &&
           !x11_property_has_atom(display, x, "_NET_WM_STATE", "_NET_WM_STATE_FULLSCREEN") && g.x == placed.x &&
           g.y == placed.y && g.width == 640 && g.height == 480;
  };
  EXPECT_TRUE(pump_until(back)) << [&] {
    const x11_geometry g = x11_window_geometry(display, x);
    return std::to_string(g.x) + "," + std::to_string(g.y) + " " + std::to_string(g.width) + "x" +
           std::to_string(g.height) + " windowed " + std::to_string(screen.current_request.windowed);
  }();
  EXPECT_EQ(main_window.saved_position.x, placed.x);
  EXPECT_EQ(main_window.saved_position.y, placed.y);
  EXPECT_EQ(ddraw.display_mode_changed, 0);
}

}  // namespace

#endif
