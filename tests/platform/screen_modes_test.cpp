/*
 * Checks how the display modes are listed, set, remembered and restored, and what the engine and
 * the window get from each change. The tests build on DisplayTest; start() brings the display up
 * for a desktop depth, and the display_host__ calls that change the offered modes or make a step
 * fail have to come before it. The state lives in the globals screen, ddraw, engine and
 * main_window, so tests with several cases close and replace screen after each one. Window
 * messages take effect only once they are pumped.
 */
#include <gtest/gtest.h>

#include <malloc.h>
#include <unistd.h>

#include <cstdio>
#include <string>
#include <vector>

#include "core/report_capture.h"
#include "display_fixture.h"
#include "platform/window_services.h"

namespace {

// Walks the linked list in its own order, so a comparison with the result checks the sorting as
// well as the content.
std::vector<output_screen_request> mode_list() {
  std::vector<output_screen_request> out;
  for (const screen_mode_record* r = screen.screen_mode_manager.mode_list; r != nullptr; r = r->next) {
    out.push_back(r->mode);
  }
  return out;
}

// dw and dh are the size of the display mode, w and h the size that is drawn; the two differ for a
// low resolution shown in a larger mode. The 0 marks a fullscreen mode.
void add(std::int32_t dw, std::int32_t dh, std::int32_t w, std::int32_t h, std::int32_t bits) {
  screen_mode_record r{};
  r.mode = {dw, dh, w, h, 0, bits};
  add_screen_mode(&r);
}

class ScreenModes : public DisplayTest {};

TEST_F(ScreenModes, SortedByWidthHeightBitsAndEqualGoesFirst) {
  // The modes go in unsorted. The display size plays no part in the order: 320x200 shown in
  // 640x400 still sorts by its width of 320.
  add(800, 600, 800, 600, 16);
  add(640, 480, 640, 480, 32);
  add(640, 400, 640, 400, 16);
  add(640, 480, 640, 480, 16);
  add(320, 200, 320, 200, 16);
  add(640, 400, 320, 200, 16);  // equal in width, height and bits: before the existing one
  const std::vector<output_screen_request> expected = {
      {640, 400, 320, 200, 0, 16}, {320, 200, 320, 200, 0, 16}, {640, 400, 640, 400, 0, 16},
      {640, 480, 640, 480, 0, 16}, {640, 480, 640, 480, 0, 32}, {800, 600, 800, 600, 0, 16},
  };
  EXPECT_EQ(mode_list(), expected);
  // This test fills the list by hand without start(), so it also frees it by hand.
  screen.screen_mode_manager.free_mode_list();
}

TEST_F(ScreenModes, InitAddsLowResolutionCopiesShownInTheirModes) {
  start(16);
  // The modes 640x400 and 640x480 each give a half-size copy in both depths, which makes four
  // entries before the eight real ones. 800x600 and 1024x768 give none.
  const std::vector<output_screen_request> expected = {
      {640, 400, 320, 200, 0, 16},   {640, 400, 320, 200, 0, 32},   {640, 480, 320, 240, 0, 16},
      {640, 480, 320, 240, 0, 32},   {640, 400, 640, 400, 0, 16},   {640, 400, 640, 400, 0, 32},
      {640, 480, 640, 480, 0, 16},   {640, 480, 640, 480, 0, 32},   {800, 600, 800, 600, 0, 16},
      {800, 600, 800, 600, 0, 32},   {1024, 768, 1024, 768, 0, 16}, {1024, 768, 1024, 768, 0, 32},
  };
  EXPECT_EQ(mode_list(), expected);
  EXPECT_EQ(screen.screen_mode_manager.desktop_bits_per_pixel, 16);
  EXPECT_EQ(screen.screen_mode_manager.fullscreen_unavailable, 0);
  EXPECT_EQ(engine.perspective, 256.0f);
  EXPECT_EQ(engine.work_end - engine.work_begin, engine_work_memory_size);
  // Errors inside the engine thus end in the same report as all other fatal errors.
  EXPECT_EQ(engine_error_handler_function, &fatalerror);
}

// The engine's work memory is taken once per process; the death test's own
// process (run anew) takes it from a malloc that fills fresh blocks with a
// pattern, so a block that is not cleared shows through.
TEST_F(ScreenModes, TheEngineWorkMemoryIsClearedBeforeTheFirstFrame) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  EXPECT_EXIT(
      {
        mallopt(M_PERTURB, 0x5A);
        start(32);
        std::int64_t nonzero = 0;
        for (const std::uint8_t* p = engine.work_begin; p != engine.work_end; ++p) nonzero += *p != 0;
        std::fprintf(stderr, "work bytes not zero: %lld\n", static_cast<long long>(nonzero));
        std::fflush(stderr);
        _exit(0);
      },
      ::testing::ExitedWithCode(0), "work bytes not zero: 0\n");
}

display_host_mode host_mode(std::int32_t w, std::int32_t h, std::int32_t bits, std::int32_t rgb = 1) {
  display_host_mode m{w, h, format_of_bits(bits)};
  // Sets the depth again after format_of_bits, so that the refused depths such as 24 and 8 are
  // offered with exactly that number.
  m.format.bits_per_pixel = bits;
  m.format.is_rgb = rgb;
  return m;
}

TEST_F(ScreenModes, AnExistingLowResolutionModeIsNotCopied) {
  // Three of the eight modes are dropped: the 24-bit one, the one that is not RGB and the 8-bit
  // one. 320x200 exists at 16 bits only, so 640x400 still gives a copy at 32 bits. Five real modes
  // and three copies make the eight expected.
  const display_host_mode modes[] = {host_mode(640, 480, 32), host_mode(640, 400, 16), host_mode(320, 200, 16),
                                     host_mode(640, 480, 16), host_mode(640, 400, 32), host_mode(800, 600, 24),
                                     host_mode(800, 600, 16, 0), host_mode(1024, 768, 8)};
  display_host__set_modes(modes, 8);
  start(32);
  // The list is already built at this point, so the check below is not affected; later tests must
  // not meet these modes.
  display_host__set_modes(nullptr, 0);
  const std::vector<output_screen_request> expected = {
      {320, 200, 320, 200, 0, 16}, {640, 400, 320, 200, 0, 32}, {640, 480, 320, 240, 0, 16},
      {640, 480, 320, 240, 0, 32}, {640, 400, 640, 400, 0, 16}, {640, 400, 640, 400, 0, 32},
      {640, 480, 640, 480, 0, 16}, {640, 480, 640, 480, 0, 32},
  };
  EXPECT_EQ(mode_list(), expected);
}

TEST_F(ScreenModes, NoUsableModeIsFatal) {
  // Each mode is unusable for one reason: 24 bits, 8 bits, or a format that is not RGB.
  const display_host_mode modes[] = {host_mode(640, 480, 24), host_mode(640, 480, 8), host_mode(800, 600, 16, 0)};
  display_host__set_modes(modes, 3);
  EXPECT_FATAL_END("screen_class::init", "there is no available fullscreen modes", nullptr, start(16));
  display_host__set_modes(nullptr, 0);
}

struct mode_set_case {
  std::int32_t desktop_bits;
  std::int32_t no_hardware;
  std::int32_t width, height, bits, windowed;
  std::int32_t result;
  // Compared only when result is 1, so the refused cases leave it empty.
  output_screen_request current;  // after the set
};

TEST_F(ScreenModes, ModeSetRules) {
  // In a windowed mode the display size still comes from the list while the depth comes from the
  // desktop: 320x200 at 16 bits on a 32-bit desktop becomes 640x400, 320x200, windowed, 32 bits.
  const mode_set_case cases[] = {
      // Fullscreen takes the mode with the bits; windowed ignores them and takes the desktop's.
      {16, 0, 640, 480, 32, 0, 1, {640, 480, 640, 480, 0, 32}},
      {16, 0, 640, 480, 32, 1, 1, {640, 480, 640, 480, 1, 16}},
      {32, 0, 320, 200, 16, 1, 1, {640, 400, 320, 200, 1, 32}},
      {32, 0, 320, 240, 16, 0, 1, {640, 480, 320, 240, 0, 16}},
      // Not in the list.
      {16, 0, 641, 480, 16, 0, 0, {}},
      {16, 0, 640, 480, 24, 0, 0, {}},
      // A desktop that gives neither 2 nor 4 bytes: no windowed mode.
      {24, 0, 640, 480, 16, 1, 0, {}},
      {8, 0, 640, 480, 16, 1, 0, {}},
      {24, 0, 640, 480, 16, 0, 1, {640, 480, 640, 480, 0, 16}},
      // No display hardware: no fullscreen mode.
      {16, 1, 640, 480, 16, 0, 0, {}},
      {16, 1, 640, 480, 16, 1, 1, {640, 480, 640, 480, 1, 16}},
  };
  for (const mode_set_case& c : cases) {
    SCOPED_TRACE(std::to_string(c.desktop_bits) + " " + std::to_string(c.width) + "x" + std::to_string(c.height) +
                 "x" + std::to_string(c.bits) + " windowed " + std::to_string(c.windowed));
    // Has to be in place before start(), which brings the display up.
    if (c.no_hardware) display_host__fail(display_fault_no_hardware, 1, 1);
    start(c.desktop_bits);
    EXPECT_EQ(screen.mode_set(c.width, c.height, c.bits, c.windowed), c.result);
    output_screen_request current{};
    // The return value follows that of mode_set: after a refused first mode there is no current
    // request to hand out.
    EXPECT_EQ(screen.get_current_request(&current), c.result);
    if (c.result) {
      EXPECT_EQ(current, c.current);
      engine_screen s{};
      engine__get_defined_screen(&s);
      // The engine gets the drawn size, not the display's: for 320x200 shown in 640x400 this is
      // 320.
      EXPECT_EQ(s.width, c.width);
      EXPECT_EQ(s.height, c.height);
      // The depth is the one really set, which for a windowed mode is the desktop's and not the
      // one asked for.
      EXPECT_EQ(s.bits_per_pixel, c.current.bits_per_pixel);
      clip_description clip{};
      engine__get_clip_description(&clip);
      EXPECT_EQ(clip.near_value, 1);
      EXPECT_EQ(clip.right, c.width);
      EXPECT_EQ(clip.bottom, c.height);
      if (c.windowed) {
        int w = 0, h = 0;
        SDL_GetWindowSize(window, &w, &h);
        // The window takes the drawn size too, so the windowed 320x200 case has a window of
        // 320x200 although its request names a 640x400 display.
        EXPECT_EQ(w, c.width);
        EXPECT_EQ(h, c.height);
      }
    }
    // Closes first, while the object still holds what it has to release. The fresh object then
    // keeps a remembered mode or request from reaching the next case.
    screen.close();
    screen = screen_class{};
  }
}

// There is no start() in this test, so each call meets globals that have not been set up. Asking
// for a value that does not exist yet ends fatally instead of returning a made-up one.
TEST_F(ScreenModes, NeedsBeforeTheFirstOutputScreenAreFatal) {
  EXPECT_FATAL_END("screen_class::need_is_actual_mode_windowed", "screen is not inited", nullptr,
                   screen.need_is_actual_mode_windowed());
  std::int32_t w, h;
  EXPECT_FATAL_END("screen_class::need_viewscreen_size", "screen is not inited", nullptr,
                   screen.need_viewscreen_size(&w, &h));
  EXPECT_FATAL_END("fatalerror", "screen_class::outputscreen_create: DirectDraw has not inited correctly", nullptr,
                   const output_screen_request r{640, 480, 640, 480, 1, 16};
                   screen.outputscreen_create(&r));
  EXPECT_FATAL_END("fatalerror", "ddraw_class::need_display_screen_bitsperpixel: not inited yet", nullptr,
                   ddraw.need_display_screen_bitsperpixel());
  engine_screen s;
  EXPECT_FATAL_END("fatalerror", "ddraw_class::need_system_screen_description: not inited yet", nullptr,
                   ddraw.need_system_screen_description(&s));
}

TEST_F(ScreenModes, CloseRemembersTheLastModeForRestore) {
  start(16);
  ASSERT_EQ(screen.mode_set(640, 480, 32, 0), 1);
  screen.outputscreen_close(1);
  EXPECT_EQ(screen.last_saved, 1);
  EXPECT_EQ(screen.last_request, (output_screen_request{640, 480, 640, 480, 0, 32}));
  // Cleared by hand so that the request checked below can only come from last_request.
  screen.current_request = {};
  EXPECT_EQ(screen.restore_last_mode(), 1);
  EXPECT_EQ(screen.current_request, (output_screen_request{640, 480, 640, 480, 0, 32}));
  std::int32_t w = 0, h = 0;
  screen.need_viewscreen_size(&w, &h);
  EXPECT_EQ(w, 640);
  // The remembered request carries its kind as well as its size, so the restored mode is
  // fullscreen again.
  EXPECT_EQ(screen.need_is_actual_mode_windowed(), 0);
}

TEST_F(ScreenModes, DirectDrawErrorNames) {
  EXPECT_STREQ(ddraw_class::error_name_of(DD_OK), "DD_OK");
  EXPECT_STREQ(ddraw_class::error_name_of(DDERR_SURFACELOST), "DDERR_SURFACELOST");
  EXPECT_STREQ(ddraw_class::error_name_of(DDERR_ALREADYINITIALIZED), "DDERR_ALREADYINITIALIZED");
  EXPECT_STREQ(ddraw_class::error_name_of(DDERR_NOTINITIALIZED), "DDERR_NOTINITIALIZED");
  EXPECT_STREQ(ddraw_class::error_name_of(-5), "non enumerated error");
  // The neighbour of a known code has no name either, so names are found by exact value and not by
  // range.
  EXPECT_STREQ(ddraw_class::error_name_of(DDERR_NOTINITIALIZED + 1), "non enumerated error");
}

TEST_F(ScreenModes, FailingDirectDrawStepsNameTheError) {
  display_host__fail(display_fault_create, DDERR_NODIRECTDRAWHW, 1);
  EXPECT_FATAL_END("DirectDrawCreate", "DDERR_NODIRECTDRAWHW", nullptr, start(16));
  // Each fault is withdrawn before the next one is set, so that only one step fails at a time and
  // the report can name it.
  display_host__fail(display_fault_create, DD_OK, 0);
  display_host__fail(display_fault_set_display_mode, DDERR_INVALIDMODE, 1);
  // The mode has to be fullscreen here, as a windowed one leaves the display mode alone. The last
  // check uses a windowed mode and fails later, at the primary surface.
  EXPECT_FATAL_END("SetDisplayMode", "DDERR_INVALIDMODE", nullptr, start(16); screen.mode_set(640, 480, 16, 0));
  display_host__fail(display_fault_set_display_mode, DD_OK, 0);
  display_host__fail(display_fault_create_primary, DDERR_OUTOFVIDEOMEMORY, 1);
  EXPECT_FATAL_END("CreateSurface primary failed", "DDERR_OUTOFVIDEOMEMORY", nullptr,
                   start(16); screen.mode_set(640, 480, 16, 1));
}

}  // namespace

namespace {

TEST_F(ScreenModes, AFirstModeThatCannotBeSetOpensTheDialog) {
  struct first_mode_case {
    std::int32_t desktop_bits;
    std::int32_t width, height, bits, windowed;
    std::int32_t dialog;
  };
  // The dialog column says whether the request is refused and the user has to choose.
  const first_mode_case cases[] = {
      {16, 640, 480, 16, 1, 0},  // the start-up default on a usable desktop
      {16, 641, 480, 16, 0, 1},  // not in the list
      {24, 640, 480, 16, 1, 1},  // a desktop that gives neither 2 nor 4 bytes
      {8, 640, 480, 16, 1, 1},
  };
  for (const first_mode_case& c : cases) {
    SCOPED_TRACE(std::to_string(c.desktop_bits) + " " + std::to_string(c.width));
    start(c.desktop_bits);
    // Enter in the dialog takes the focused first fullscreen entry.
    SDL_Event enter{};
    enter.type = SDL_KEYDOWN;
    enter.key.keysym.sym = SDLK_RETURN;
    // The key has to wait in the queue beforehand, because the test cannot push it while
    // display_first_mode is running the dialog. It is left out when no dialog is expected, or it
    // would stay queued for a later case.
    if (c.dialog) SDL_PushEvent(&enter);
    // Without this, ended could still be set from the case before.
    mode_dialog.reset();
    display_first_mode(c.width, c.height, c.bits, c.windowed);
    EXPECT_EQ(mode_dialog.ended, c.dialog);
    // The first entry of the sorted list is the narrowest mode at the lower depth: 320x200 at 16
    // bits, shown in 640x400. Without the dialog the request stands as it was made.
    const output_screen_request expected =
        c.dialog ? output_screen_request{640, 400, 320, 200, 0, 16} : output_screen_request{640, 480, 640, 480, 1, 16};
    EXPECT_EQ(screen.current_request, expected);
    screen.close();
    screen = screen_class{};
  }
}

}  // namespace

namespace {

// A hardware engine takes the display: the mode is remembered, the surfaces
// go, and the engine gets the caller's screen with a buffer of its own.
TEST_F(ScreenModes, SetEngineScreenHandsTheEngineTheCallersScreen) {
  start(16);
  ASSERT_EQ(screen.mode_set(640, 480, 16, 1), 1);
  // Four bytes are enough because the test expects the engine to use a buffer of its own; only the
  // address is compared later.
  std::uint8_t foreign[4];
  engine_screen light_map{};
  light_map.pixels = foreign;
  light_map.width = 256;
  light_map.height = 160;
  // Deliberately not a possible row length for 256 two-byte pixels. The engine's screen must show
  // 256 * 2 = 512 instead, which proves that the value was worked out and not taken over.
  light_map.bytes_per_row = 7;
  light_map.red_mask = 0xF800;
  light_map.green_mask = 0x07E0;
  light_map.blue_mask = 0x001F;
  light_map.bytes_per_pixel = 2;
  light_map.bits_per_pixel = 16;
  const clip_description clip{3, 0, 256, 0, 160};
  EXPECT_EQ(screen.set_engine_screen(&light_map, &clip), 1);
  EXPECT_EQ(screen.last_saved, 1);
  EXPECT_EQ(screen.last_request, (output_screen_request{640, 480, 640, 480, 1, 16}));
  // Both surfaces have to be gone, since the display now belongs to the other engine.
  EXPECT_EQ(ddraw.primary_surface, nullptr);
  EXPECT_EQ(ddraw.system_surface, nullptr);
  engine_screen s{};
  engine__get_defined_screen(&s);
  EXPECT_EQ(s.width, 256);
  EXPECT_EQ(s.height, 160);
  EXPECT_EQ(s.bytes_per_row, 512);
  EXPECT_NE(s.pixels, foreign);
  // The whole buffer of 512 * 160 = 81920 bytes has to lie inside the engine's work memory.
  EXPECT_TRUE(s.pixels > engine.work_begin && s.pixels + 512 * 160 <= engine.work_end);
  clip_description back{};
  engine__get_clip_description(&back);
  EXPECT_EQ(back.near_value, 3);
  EXPECT_EQ(back.right, 256);
  EXPECT_EQ(back.bottom, 160);
  // Handing the display back sets the remembered mode again.
  EXPECT_EQ(screen.restore_last_mode(), 1);
  // The surfaces are made again and the engine goes back from 256x160 to the size of the
  // remembered mode.
  EXPECT_NE(ddraw.system_surface, nullptr);
  engine__get_defined_screen(&s);
  EXPECT_EQ(s.width, 640);
  EXPECT_EQ(s.height, 480);
}

}  // namespace

namespace {

struct switch_case {
  const char* name;
  std::int32_t desktop_bits;
  std::int32_t no_hardware;
  // The display size stays 0 in the table, because mode_set finds it in the list by itself.
  output_screen_request start;   // width, height, bits and windowed of the first mode
  bool maximise;                 // else "switchtowindowed"
  output_screen_request after;   // the current request afterwards
  bool fullscreen;               // the window is SDL's fullscreen afterwards
};

// push_window_event cannot carry a position, which SDL passes in data1 and data2 of a moved event.
void push_moved(std::int32_t x, std::int32_t y) {
  SDL_Event event{};
  event.type = SDL_WINDOWEVENT;
  event.window.windowID = main_window_sdl_id();
  event.window.event = SDL_WINDOWEVENT_MOVED;
  event.window.data1 = x;
  event.window.data2 = y;
  SDL_PushEvent(&event);
}

TEST_F(ScreenModes, TheSwitchesPassTheKindTheyGoTo) {
  // The second case ends on a 640x400 display with 320x200 drawn, and the third moves from 16 to
  // 32 bits with the desktop. In the last two the switch cannot be made, and the mode from before
  // has to be in force.
  const switch_case cases[] = {
      {"maximise of a windowed mode goes fullscreen", 16, 0, {0, 0, 640, 480, 1, 16}, true,
       {640, 480, 640, 480, 0, 16}, true},
      {"maximise keeps the stretched display of a low resolution", 32, 0, {0, 0, 320, 200, 1, 32}, true,
       {640, 400, 320, 200, 0, 32}, true},
      {"switchtowindowed from fullscreen takes the desktop's depth", 32, 0, {0, 0, 640, 480, 0, 16}, false,
       {640, 480, 640, 480, 1, 32}, false},
      {"no fullscreen hardware: the maximise stays windowed", 16, 1, {0, 0, 640, 480, 1, 16}, true,
       {640, 480, 640, 480, 1, 16}, false},
      {"a desktop no window can use: fullscreen stays", 8, 0, {0, 0, 640, 480, 0, 16}, false,
       {640, 480, 640, 480, 0, 16}, true},
  };
  for (const switch_case& c : cases) {
    SCOPED_TRACE(c.name);
    if (c.no_hardware) display_host__fail(display_fault_no_hardware, 1, 1);
    start(c.desktop_bits);
    ASSERT_EQ(screen.mode_set(c.start.width, c.start.height, c.start.bits_per_pixel, c.start.windowed), 1);
    if (c.maximise) {
      // The maximise goes in as a system command, the way the window itself would receive it,
      // while the other direction has a message of its own. The pump below deals with whatever
      // these leave waiting.
      host_send_message(main_window.get_window(), host_wm_syscommand, host_sc_maximize, 0);
    } else {
      main_window.send_switchtowindowed();
    }
    pump();
    EXPECT_EQ(screen.current_request, c.after);
    const bool fullscreen = (SDL_GetWindowFlags(window) & SDL_WINDOW_FULLSCREEN) != 0;
    EXPECT_EQ(fullscreen, c.fullscreen);
    // This is the width of the display mode, so the 320x200 case has 640 here.
    EXPECT_EQ(ddraw.display_description.width, c.after.display_width);
    // The first frame after a switch only sets the engine screen up.
    EXPECT_EQ(screen.engine_screen_ready, c.after.windowed != c.start.windowed ? 0 : 1);
    screen.close();
    screen = screen_class{};
    // The SDL window outlives the screen object, so it is taken out of fullscreen here for the
    // next case.
    SDL_SetWindowFullscreen(window, 0);
  }
}

TEST_F(ScreenModes, OnlyMovesOfTheWindowedWindowAreSaved) {
  start(32);
  ASSERT_EQ(screen.mode_set(640, 480, 32, 1), 1);
  // Handles the events that setting the mode left behind, so that a late move among them cannot
  // overwrite the position pushed next.
  pump();
  // A move of the windowed window is saved.
  push_moved(210, 130);
  pump();
  EXPECT_EQ(main_window.saved_position.x, 210);
  EXPECT_EQ(main_window.saved_position.y, 130);
  // The window manager's maximise goes fullscreen; the fullscreen window's
  // moves leave the saved place alone.
  push_window_event(SDL_WINDOWEVENT_MAXIMIZED);
  pump();
  // The rest only makes sense in fullscreen, so the test stops here if the maximise did not
  // switch.
  ASSERT_EQ(screen.current_request.windowed, 0);
  push_moved(0, 0);
  pump();
  // If the fullscreen move had been saved, this would be 0 and the window would later come back in
  // the corner.
  EXPECT_EQ(main_window.saved_position.x, 210);
  EXPECT_EQ(main_window.saved_position.y, 130);
  // Back to windowed at the saved place.
  main_window.send_switchtowindowed();
  pump();
  ASSERT_EQ(screen.current_request.windowed, 1);
  int x = 0, y = 0;
  SDL_GetWindowPosition(window, &x, &y);
  EXPECT_EQ(x, 210);
  EXPECT_EQ(y, 130);
  // Saving the position of the restored window must give the same place again; otherwise the
  // window would creep with each switch.
  main_window.position_save();
  EXPECT_EQ(main_window.saved_position.x, 210);
}

TEST(HostWindow, TheMaximiseBoxMakesTheWindowResizable) {
  headless_main_window();
  // The window manager offers a maximise only for a window that it may resize.
  struct style_case {
    std::uint32_t style;
    bool resizable, bordered;
  };
  // The third style has a caption but no maximise box. It shows that a border alone does not make
  // the window resizable.
  const style_case cases[] = {
      {main_window.windowed_style, true, true},
      {main_window.fullscreen_style, false, false},
      {host_ws_popup | host_ws_caption | host_ws_sysmenu, false, true},
  };
  // static keeps the registration to once per process, even when the test is repeated in the same
  // run.
  static const bool registered = host_register_class("StyleTest", host_default_window_procedure);
  ASSERT_TRUE(registered);
  for (const style_case& c : cases) {
    host_window* w = host_create_window("StyleTest", "style", c.style, 0, 0, 64, 48);
    ASSERT_NE(w, nullptr);
    const std::uint32_t flags = SDL_GetWindowFlags(host_sdl_window(w));
    EXPECT_EQ((flags & SDL_WINDOW_RESIZABLE) != 0, c.resizable) << std::hex << c.style;
    EXPECT_EQ((flags & SDL_WINDOW_BORDERLESS) == 0, c.bordered) << std::hex << c.style;
    // Each window is destroyed within its own case, so none is left for the tests that follow.
    host_destroy_window(w);
  }
  // The main window itself is checked as well, as it is made by its own code and not by the calls
  // above.
  EXPECT_NE(SDL_GetWindowFlags(host_sdl_window(main_window.get_window())) & SDL_WINDOW_RESIZABLE, 0u);
}

}  // namespace
