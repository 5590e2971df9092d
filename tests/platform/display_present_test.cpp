/*
 * Draws known pictures into the engine's screen, sends them through screen.show_frame and checks
 * what the display host ends up showing. A frame takes two steps: show_frame hands it over, then
 * display_host__service presents it and answers 1, or 0 when nothing new is there. Tests that
 * compare presented pixels turn capture on before that frame is shown. Others inject surface
 * faults, switch modes or change the desktop, and watch which frames are dropped and which errors
 * end the program.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <thread>
#include <vector>

#include "core/report_capture.h"
#include "display_fixture.h"

namespace {

class DisplayPresent : public DisplayTest {
 protected:
  // The struct is a copy, but its pixels pointer still leads to the engine's buffer, so drawing
  // through it changes the next frame. Fetch it again after a mode change, which can alter depth,
  // pitch and masks.
  engine_screen frame() {
    engine_screen s{};
    engine__get_defined_screen(&s);
    return s;
  }
  // The capacity passed on is counted in pixels, not bytes. A failed read reports 0 by 0, so the
  // size checks in expect_presented_equals fail instead of a blank buffer being compared.
  std::vector<std::uint32_t> presented(std::int32_t* width, std::int32_t* height) {
    std::vector<std::uint32_t> out(2048 * 2048);
    if (!display_host__read_presented(out.data(), static_cast<std::int32_t>(out.size()), width, height)) {
      *width = *height = 0;
    }
    return out;
  }
  // Every presented pixel equals the engine's, compared in the engine's
  // pixel space (8-bit channels cut to the mask widths).
  void expect_presented_equals(const engine_screen& s) {
    std::int32_t w = 0, h = 0;
    const std::vector<std::uint32_t> shown = presented(&w, &h);
    // A failed ASSERT leaves only this helper, not the calling test. Here it keeps the loop below
    // from reading engine pixels outside s.
    ASSERT_EQ(w, s.width);
    ASSERT_EQ(h, s.height);
    std::int32_t mismatches = 0;
    for (std::int32_t y = 0; y < h; ++y) {
      for (std::int32_t x = 0; x < w; ++x) {
        const std::uint32_t c = shown[static_cast<std::size_t>(y) * w + x];
        // With a 5-bit mask a shown channel of 132 becomes 132 >> 3 = 16, as does any value from
        // 128 to 135, so differences below the engine's precision do not count.
        const std::uint32_t back = pack(s, (c >> 16) & 255, (c >> 8) & 255, c & 255);
        const std::uint32_t ours = pixel_at(s, x, y) & (s.red_mask | s.green_mask | s.blue_mask);
        // Every mismatch is counted, but only the first five are printed.
        if (back != ours && mismatches++ < 5) ADD_FAILURE() << x << "," << y << ": " << std::hex << back << " " << ours;
      }
    }
    EXPECT_EQ(mismatches, 0);
  }
};

TEST_F(DisplayPresent, WindowedFrameReachesThePresentedTextureExactly) {
  for (std::int32_t bits : {16, 32, 15}) {
    SCOPED_TRACE(bits);
    start(bits);
    ASSERT_EQ(screen.mode_set(640, 480, bits, 1), 1);
    const engine_screen s = frame();
    // 15 bits round up to two bytes, (15 + 7) / 8 = 2, so only 32 bits need four.
    ASSERT_EQ(s.bytes_per_pixel, bits == 32 ? 4 : 2);
    draw_test_picture(s);
    display_host__capture(1);
    // Compared as a difference, so frames presented by earlier passes do not matter.
    const std::int32_t before = display_host__presented_count();
    screen.show_frame();
    EXPECT_EQ(display_host__service(), 1);
    EXPECT_EQ(display_host__presented_count(), before + 1);
    expect_presented_equals(s);
    EXPECT_EQ(display_host__service(), 0);  // nothing new handed over
    screen.close();
    screen = screen_class{};
  }
}

TEST_F(DisplayPresent, GameThreadFramesWhileTheWindowThreadPresents) {
  start(16);
  ASSERT_EQ(screen.mode_set(640, 480, 16, 1), 1);
  const engine_screen s = frame();
  display_host__capture(1);
  std::atomic<bool> done{false};
  std::thread game([&] {
    for (int i = 0; i < 30; ++i) {
      // Each clear gets a different value; the last, 29 * 0x0841 = 61277, still fits in 16 bits.
      engine__clear_screen(static_cast<std::uint32_t>(i * 0x0841));
      screen.show_frame();
    }
    draw_test_picture(s);
    screen.show_frame();
    done = true;
  });
  while (!done) display_host__service();
  game.join();
  // The game thread may hand over its last frame after the loop's final service call, so one more
  // is needed. Its answer is not checked, because the loop may already have presented that frame.
  display_host__service();
  expect_presented_equals(s);
}

TEST_F(DisplayPresent, FullscreenCopiesStraightIntoTheDisplaySurfaceStretched) {
  start(32);
  ASSERT_EQ(screen.mode_set(320, 240, 16, 0), 1);
  // The fields are output size, engine size, windowed flag and bits: a 320x240 engine screen is
  // doubled onto a 640x480 display.
  EXPECT_EQ(screen.current_request, (output_screen_request{640, 480, 320, 240, 0, 16}));
  const engine_screen s = frame();
  ASSERT_EQ(s.width, 320);
  ASSERT_EQ(s.bits_per_pixel, 16);
  draw_test_picture(s);
  screen.show_frame();

  // The reference is the same picture stretched by copy_screen_to_screen into a plain buffer, so
  // the display surface must hold exactly that routine's result.
  owned_screen expected(640, 480, 16);
  copy_screen_to_screen(&expected.screen, &s);
  std::uint8_t* pixels = nullptr;
  std::int32_t pitch = 0;
  ASSERT_EQ(display_host__lock(ddraw.primary_surface, &pixels, &pitch), DD_OK);
  for (std::int32_t y = 0; y < 480; ++y) {
    // Only the 640 * 2 = 1280 visible bytes of a row are compared, since the surface's pitch may
    // differ from the reference's.
    ASSERT_EQ(std::memcmp(pixels + static_cast<std::intptr_t>(y) * pitch,
                          expected.screen.pixels + static_cast<std::intptr_t>(y) * expected.screen.bytes_per_row, 1280),
              0)
        << y;
  }
  display_host__unlock(ddraw.primary_surface);
  EXPECT_EQ(display_host__service(), 1);
  // SDL_WINDOW_FULLSCREEN_DESKTOP contains the SDL_WINDOW_FULLSCREEN bit, so this holds for either
  // kind of fullscreen.
  EXPECT_TRUE((SDL_GetWindowFlags(window) & SDL_WINDOW_FULLSCREEN_DESKTOP) != 0);
  screen.close();
  EXPECT_FALSE((SDL_GetWindowFlags(window) & SDL_WINDOW_FULLSCREEN) != 0);
}

// The last argument of display_host__fail is how many calls fail. With 1 the retry succeeds; with
// 2 the retry fails as well, and the windowed path then ends in a fatal error.
TEST_F(DisplayPresent, LostSurfacesAreRestoredAndRetriedOnce) {
  start(16);
  ASSERT_EQ(screen.mode_set(640, 480, 16, 1), 1);
  draw_test_picture(frame());
  display_host__capture(1);
  // Lost at the first lock: restored, locked again, shown.
  display_host__fail(display_fault_lock, DDERR_SURFACELOST, 1);
  screen.show_frame();
  EXPECT_EQ(display_host__service(), 1);
  expect_presented_equals(frame());
  // Lost at unlock: restored and unlocked again.
  display_host__fail(display_fault_unlock, DDERR_SURFACELOST, 1);
  screen.show_frame();
  EXPECT_EQ(display_host__service(), 1);
  // Lost primary at the blit: restored, the frame is not blitted again.
  display_host__fail(display_fault_blit, DDERR_SURFACELOST, 1);
  screen.show_frame();
  EXPECT_EQ(display_host__service(), 0);
  // Lost twice: no surface address.
  display_host__fail(display_fault_lock, DDERR_SURFACELOST, 2);
  EXPECT_FATAL_END("fatalerror", "ddraw_class::copy_screen_to_directsurface: surface pointer is NULL", nullptr,
                   screen.show_frame());
}

TEST_F(DisplayPresent, FullscreenLostPrimaryThatCannotBeLockedSkipsTheFrame) {
  start(16);
  ASSERT_EQ(screen.mode_set(640, 480, 16, 0), 1);
  display_host__fail(display_fault_lock, DDERR_SURFACELOST, 2);
  screen.show_frame();
  EXPECT_EQ(display_host__service(), 0);
  // The skipped frame used up both injected failures, its first lock and the retry, so this one
  // goes through.
  screen.show_frame();
  EXPECT_EQ(display_host__service(), 1);
  // One failure is enough here: a busy surface, unlike a lost one, is neither retried nor skipped
  // but is fatal at once.
  display_host__fail(display_fault_lock, DDERR_SURFACEBUSY, 1);
  EXPECT_FATAL_END("fatalerror", "ddraw_class::copy_directly_to_backsurface: surface pointer is NULL", nullptr,
                   screen.show_frame());
}

TEST_F(DisplayPresent, FirstFrameAfterASwitchIsNotShown) {
  start(16);
  ASSERT_EQ(screen.mode_set(640, 480, 16, 1), 1);
  screen.switch_to_fullscreen();
  EXPECT_EQ(screen.engine_screen_ready, 0);
  // This call only sets engine_screen_ready again and hands nothing over; the next one is shown.
  // The switch back to windowed costs one frame in the same way.
  screen.show_frame();
  EXPECT_EQ(display_host__service(), 0);
  EXPECT_EQ(screen.engine_screen_ready, 1);
  screen.show_frame();
  EXPECT_EQ(display_host__service(), 1);
  screen.switch_to_windowed();
  screen.show_frame();
  EXPECT_EQ(display_host__service(), 0);
  draw_test_picture(frame());
  display_host__capture(1);
  screen.show_frame();
  EXPECT_EQ(display_host__service(), 1);
  expect_presented_equals(frame());
}

TEST_F(DisplayPresent, SwitchesBeforeTheFirstOutputScreenDoNothing) {
  start(16);
  screen.switch_to_fullscreen();
  screen.switch_to_windowed();
  // With no output screen yet, a desktop change must not leave restore_wanted set, or a later
  // show_frame would act on it.
  screen.display_changed();
  EXPECT_EQ(screen.inited, 0);
  EXPECT_EQ(screen.restore_wanted, 0);
  EXPECT_EQ(ddraw.primary_surface, nullptr);
}

TEST_F(DisplayPresent, DesktopDepthChangeRebuildsTheWindowedScreen) {
  start(16);
  ASSERT_EQ(screen.mode_set(640, 480, 16, 1), 1);
  const display_host_format f32 = format_of_bits(32);
  display_host__override_desktop(&f32);
  screen.display_changed();
  EXPECT_EQ(screen.restore_wanted, 1);
  // display_changed only notes the request; the rebuild at the new depth happens inside this
  // show_frame.
  screen.show_frame();
  EXPECT_EQ(screen.restore_wanted, 0);
  EXPECT_EQ(screen.current_request, (output_screen_request{640, 480, 640, 480, 1, 32}));
  // Fetched after the rebuild, because the old 16-bit description no longer fits the four-byte
  // pixels.
  const engine_screen s = frame();
  EXPECT_EQ(s.bytes_per_pixel, 4);
  draw_test_picture(s);
  display_host__capture(1);
  screen.show_frame();
  EXPECT_EQ(display_host__service(), 1);
  expect_presented_equals(s);
}

TEST_F(DisplayPresent, UnusableDesktopDepthRunsTheModeDialog) {
  start(16);
  ASSERT_EQ(screen.mode_set(640, 480, 16, 1), 1);
  const display_host_format f24 = {24, 0xFF0000, 0xFF00, 0xFF, 1};
  display_host__override_desktop(&f24);
  screen.display_changed();
  // Enter in the dialog: the first fullscreen mode (the windowed list is empty).
  SDL_Event enter{};
  enter.type = SDL_KEYDOWN;
  enter.key.keysym.sym = SDLK_RETURN;
  // The key is queued beforehand because show_frame runs the dialog on this same thread, where
  // nothing else could press it.
  SDL_PushEvent(&enter);
  screen.show_frame();
  EXPECT_EQ(screen.current_request, (output_screen_request{640, 400, 320, 200, 0, 16}));
  EXPECT_EQ(mode_dialog.windowed.texts, std::vector<std::string>{"no modes available"});
  EXPECT_EQ(mode_dialog.windowed.enabled, 0);
}

TEST_F(DisplayPresent, MinimisedWindowShowsNothing) {
  start(16);
  ASSERT_EQ(screen.mode_set(640, 480, 16, 1), 1);
  SDL_MinimizeWindow(window);
  SDL_PumpEvents();
  display_host__service();
  if (!display_host__is_minimised()) GTEST_SKIP() << "this video driver does not minimise";
  screen.show_frame();
  EXPECT_EQ(display_host__service(), 0);
}

}  // namespace

namespace {

// A report raised while the game thread holds a surface lock must still reach
// the final clean-up, which releases the surfaces, and end the program.
TEST_F(DisplayPresent, AFatalCopyWithTheSurfaceLockedStillEndsTheProgram) {
  start(16);
  ASSERT_EQ(screen.mode_set(640, 480, 16, 1), 1);
  engine_screen no_pixels{};
  engine__get_defined_screen(&no_pixels);
  no_pixels.pixels = nullptr;
  // EXPECT_EXIT runs the statement in a child process, so this process keeps its screen and
  // surfaces for the second case.
  EXPECT_EXIT(ddraw.copy_screen_to_directsurface(&no_pixels), ::testing::ExitedWithCode(1),
              "directdraw__copy_screen_to_directsurface: invalid address: source:0, dest:[0-9a-f]+");
  engine_screen three{};
  engine__get_defined_screen(&three);
  // Neither 2 nor 4, so the pixel size is rejected although the pixels pointer is valid.
  three.bytes_per_pixel = 3;
  EXPECT_EXIT(ddraw.copy_screen_to_directsurface(&three), ::testing::ExitedWithCode(1),
              literal("directdraw__copy_screen_to_directsurface: engine screen has invalid pixelsize::3"));
}

TEST_F(DisplayPresent, AFatalFullscreenCopyWithTheDisplayLockedStillEndsTheProgram) {
  start(16);
  ASSERT_EQ(screen.mode_set(640, 480, 16, 0), 1);
  // One pixel wider than the display, a width that cannot be stretched to 640.
  owned_screen wide(641, 480, 16);
  EXPECT_EXIT(ddraw.copy_directly_to_backsurface(&wide.screen), ::testing::ExitedWithCode(1),
              literal("screen_class::copy_screen_to_screen: not stretchable: destination x_size: 640 source: 641"));
}

}  // namespace
