// Runs under a virtual X server of 8 bits a pixel with a window manager
// (CTest's display_under_xvfb_8): SDL has no renderer for such a display,
// yet the mode dialog opens and is driven by real key presses alone, and a
// fullscreen frame reaches the window.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <string>
#include <thread>

#include "display_fixture.h"
#include "platform/host/display_dialog.h"

#if defined(VESK_HAVE_X11)
#include <unistd.h>

#include "tests/x11/x11_tools.h"

unsigned long x11_window_of(SDL_Window* window);

namespace {

std::atomic<int> frames{0};
std::atomic<int> cut_labels{0};
std::atomic<unsigned long> dialog_window{0};

void count_frame(const host_dialog_frame& frame) {
  dialog_window = x11_window_of(frame.window);
  for (const host_dialog_label& l : frame.labels) {
    if (l.width > l.room_width || l.height > l.room_height) cut_labels.fetch_add(1);
  }
  frames.fetch_add(1);
}

// Waits until frames has passed count; false after a generous time-out.
bool wait_frames(int count) {
  for (int i = 0; i < 3000 && frames.load() < count; ++i) usleep(10000);
  return frames.load() >= count;
}

class DisplayXvfb8 : public DisplayTest {
 protected:
  void SetUp() override {
    const char* driver = std::getenv("SDL_VIDEODRIVER");
    if (driver == nullptr || std::strcmp(driver, "x11") != 0) GTEST_SKIP() << "needs the x11 video driver";
    Display* display = XOpenDisplay(nullptr);
    const int depth = display != nullptr ? DefaultDepth(display, DefaultScreen(display)) : 0;
    if (display != nullptr) XCloseDisplay(display);
    if (depth != 8) GTEST_SKIP() << "needs an 8-bit display";
    DisplayTest::SetUp();
    // The fixed mode list: Xvfb offers only its own mode.
    display_host__force_fixed_modes(1);
    screen.init();
  }
  void TearDown() override {
    host_mode_dialog_frame_hook = nullptr;
    DisplayTest::TearDown();
  }
};

TEST_F(DisplayXvfb8, TheDialogOpensAndWorksWithKeyPressesAlone) {
  // No window can be made at 8 bits: the start-up opens the dialog.
  ASSERT_EQ(screen.mode_set(640, 480, 16, 1), 0);
  frames = 0;
  cut_labels = 0;
  host_mode_dialog_frame_hook = count_frame;
  std::atomic<int> sent{0};
  std::thread player([&sent] {
    Display* display = XOpenDisplay(nullptr);
    if (display == nullptr) return;
    // The dialog's window is mapped and titled a little after its first
    // frames on a loaded machine: wait for it, within the same time-out.
    bool shown = wait_frames(2);
    Window dialog = 0;
    for (int i = 0; shown && i < 3000; ++i) {
      dialog = dialog_window.load();
      if (dialog != 0 && x11_window_titled(display, dialog, "Vesk") && x11_viewable(display, dialog)) break;
      dialog = 0;
      usleep(10000);
    }
    bool returned = false;
    if (dialog != 0) {
      // Two modes down, Tab to the light detail (the windowed list is
      // disabled), one down, Tab to the resolution, one down, Enter.
      const KeySym keys[] = {XK_Down, XK_Down, XK_Tab, XK_Down, XK_Tab, XK_Down, XK_Return};
      for (KeySym key : keys) {
        const int before = frames.load();
        x11_send_key(display, dialog, key);
        sent.fetch_add(1);
        returned = key == XK_Return;
        if (key != XK_Return && !wait_frames(before + 3)) break;
      }
    }
    // A run that went wrong still ends the dialog, so that the test fails
    // on its checks instead of waiting for ever.
    const Window last = dialog_window.load();
    if (!returned && last != 0) x11_send_key(display, last, XK_Return);
    XCloseDisplay(display);
  });
  engine__set_light_interpolation_row_number(0);
  screen.screen_mode_manager.select_mode_dialogbox();
  player.join();
  EXPECT_EQ(sent.load(), 7);
  EXPECT_EQ(mode_dialog.windowed.enabled, 0);
  EXPECT_EQ(mode_dialog.chosen, (output_screen_request{640, 480, 320, 240, 0, 16}));
  EXPECT_EQ(screen_mode_manager_class::get_light_detail(), 1);
  EXPECT_EQ(mode_dialog.resolution.selected, 1);
  EXPECT_EQ(screen.current_request, (output_screen_request{640, 480, 320, 240, 0, 16}));
  EXPECT_GT(frames.load(), 7);
  EXPECT_EQ(cut_labels.load(), 0);
}

TEST_F(DisplayXvfb8, AFullscreenFrameReachesTheWindow) {
  ASSERT_EQ(screen.mode_set(640, 480, 16, 0), 1);
  engine_screen s{};
  engine__get_defined_screen(&s);
  draw_test_picture(s);
  Display* display = XOpenDisplay(nullptr);
  ASSERT_NE(display, nullptr);
  // Frames until the window is fullscreen and shows the picture's white bar.
  std::vector<unsigned> shown;
  int width = 0, height = 0;
  const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(30);
  while (std::chrono::steady_clock::now() < until) {
    screen.show_frame();
    display_host__service();
    pump();
    SDL_Delay(20);
    // SDL makes the window anew while it looks for a renderer: its X
    // window is asked for once a frame was presented.
    const unsigned long x = x11_window_of(window);
    if (x == 0 || display_host__presented_count() == 0) continue;
    shown = x11_read_rgb(display, static_cast<Window>(x), &width, &height);
    if (!shown.empty() && width == DisplayWidth(display, DefaultScreen(display)) &&
        shown[static_cast<std::size_t>(height - 2) * width + 2] == 0xFFFFFFu) {
      break;
    }
  }
  XCloseDisplay(display);
  ASSERT_FALSE(shown.empty());
  ASSERT_GT(width, 0);
  // Each window pixel against the engine's pixel that it is scaled from, in
  // 3-3-2 colours (red and green to 36, blue to 85 of 255 below); the top
  // half's blue wraps around and the bars' edges blur in the scaling.
  std::int32_t mismatches = 0;
  for (int wy = 0; wy < height; wy += 3) {
    for (int wx = 0; wx < width; wx += 3) {
      const std::int32_t sx = wx * s.width / width, sy = wy * s.height / height;
      const bool bars = sy >= s.height / 2 + 2;
      if (!bars && sy >= s.height / 2 - 2) continue;
      if (bars && (sx * 8 % s.width < 24 || sx * 8 % s.width > s.width * 8 - 24 - 1)) continue;
      const std::uint32_t ours = pixel_at(s, sx, sy);
      auto expand = [](std::uint32_t v, std::uint32_t mask) {
        int shift = 0, bits = 0;
        while (((mask >> shift) & 1u) == 0) ++shift;
        while (((mask >> (shift + bits)) & 1u) != 0) ++bits;
        return static_cast<int>(((v & mask) >> shift) << (8 - bits));
      };
      const int want[3] = {expand(ours, s.red_mask), expand(ours, s.green_mask), expand(ours, s.blue_mask)};
      const unsigned got = shown[static_cast<std::size_t>(wy) * width + wx];
      const int have[3] = {static_cast<int>(got >> 16 & 255), static_cast<int>(got >> 8 & 255),
                           static_cast<int>(got & 255)};
      const int limit[3] = {44, 44, 92};
      for (int c = 0; c < (bars ? 3 : 2); ++c) {
        if (std::abs(have[c] - want[c]) > limit[c] && mismatches++ < 5) {
          ADD_FAILURE() << wx << "," << wy << " channel " << c << ": shown " << have[c] << " engine " << want[c];
        }
      }
    }
  }
  EXPECT_EQ(mismatches, 0);
}

}  // namespace

#endif
