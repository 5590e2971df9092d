/*
 * Drives the mode dialog in two ways: most tests open it and call its handlers directly, while
 * others queue SDL events and let select_mode_dialogbox run until a key ends it. Direct use has a
 * fixed order: start the display, set a current mode if the case needs one, reset and open the
 * dialog, then give the initial focus and the first paint before any command. The dialog, screen
 * and glide objects are global, so the looping tests close the screen and replace it after each
 * case.
 */
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <string>
#include <vector>

#include "core/report_capture.h"
#include "display_fixture.h"
#include "platform/glide_link.h"

namespace {

// The choose_ kinds write a drop-down's selection straight into the dialog; the others go through
// its handlers.
enum step_kind { initial_focus, first_paint, focus, caret, double_click, command, choose_light, choose_resolution,
                 choose_light_map };

// The id names a control and the value is a caret position or a selection; a kind that needs
// neither has 0 there.
struct step {
  step_kind kind;
  std::int32_t id;
  std::int32_t value;
};

struct choose_case {
  const char* name;
  std::int32_t has_current;  // 0 none, 1 windowed 640 x 480, 2 fullscreen 320 x 240 x 32
  std::vector<step> steps;
  std::int32_t ended;
  // Compared when ended is not 0. A case with a fatal report checks the report alone.
  output_screen_request chosen;
  const char* fatal;  // the report when the steps end the program
};

// The output size comes first, then the mode's own size, the windowed flag and the bits per pixel.
// The second request is thus a 320 x 240 mode stretched to 640 x 480.
const output_screen_request windowed_640{640, 480, 640, 480, 1, 16};
const output_screen_request fullscreen_320x240x32{640, 480, 320, 240, 0, 32};

class ModeDialog : public DisplayTest {
 protected:
  // The mode is set before the dialog opens, because the dialog takes its current entry from it. A
  // failed ASSERT here returns from this helper alone, and the calling test goes on.
  void open(std::int32_t has_current) {
    start(16);
    if (has_current == 1) {
      ASSERT_EQ(screen.mode_set(640, 480, 16, 1), 1);
    }
    if (has_current == 2) {
      ASSERT_EQ(screen.mode_set(320, 240, 32, 0), 1);
    }
    mode_dialog.reset();
    mode_dialog__open();
  }
  static void run(const step& s) {
    switch (s.kind) {
      case initial_focus: mode_dialog__initial_focus(); break;
      case first_paint: mode_dialog__first_paint(); break;
      case focus: mode_dialog__set_focus(s.id); break;
      case caret: mode_dialog__move_caret(s.id, s.value); break;
      case double_click: mode_dialog__list_notify(s.id, list_double_click); break;
      case command: mode_dialog__command(s.id); break;
      case choose_light: mode_dialog.light_detail.selected = s.value; break;
      case choose_resolution: mode_dialog.resolution.selected = s.value; break;
      case choose_light_map: mode_dialog.light_map.selected = s.value; break;
    }
  }
};

TEST_F(ModeDialog, ChooseRules) {
  const std::vector<step> opened = {{initial_focus, 0, 0}, {first_paint, 0, 0}};
  // Puts the two opening steps in front. The case where no list was ever active leaves them out,
  // which is how its last active list stays 0.
  auto with = [&](std::vector<step> more) {
    std::vector<step> all = opened;
    all.insert(all.end(), more.begin(), more.end());
    return all;
  };
  // The fullscreen list has two entries per size, 16 bit then 32 bit: caret 7 is size 7 / 2 = 3,
  // 640 x 480, and being odd it is 32 bit. The windowed list has one entry per size, so its caret
  // 4 is 800 x 600. Escape and Back return to the current mode and are fatal without one.
  const choose_case cases[] = {
      {"no mode yet, Enter takes the focused fullscreen entry", 0, with({{command, dialog_ok, 0}}), 1,
       {640, 400, 320, 200, 0, 16}, nullptr},
      {"no mode yet, arrows then Enter", 0, with({{caret, dialog_fullscreen_list, 4}, {command, dialog_ok, 0}}), 1,
       {640, 400, 640, 400, 0, 16}, nullptr},
      {"no mode yet, focus moved to a drop-down: Enter takes the highlighted mode", 0,
       with({{caret, dialog_fullscreen_list, 2}, {focus, dialog_light_detail, 0}, {command, dialog_ok, 0}}), 1,
       {640, 480, 320, 240, 0, 16}, nullptr},
      {"focus from one list to the other: the first one's selection goes", 0,
       with({{focus, dialog_windowed_list, 0}, {caret, dialog_windowed_list, 1}, {focus, dialog_resolution, 0},
             {command, dialog_ok, 0}}),
       1, {640, 480, 320, 240, 1, 16}, nullptr},
      {"no mode yet, Escape is fatal", 0, with({{command, dialog_cancel, 0}}), 0, {},
       "select_mode_dialogproc: previous mode invalid"},
      {"no mode yet, Back with Last Mode is fatal", 0, with({{command, dialog_back_last_mode, 0}}), 0, {},
       "select_mode_dialogproc: previous mode invalid"},
      {"windowed mode: first paint focuses it, Enter keeps it", 1, with({{command, dialog_ok, 0}}), 1, windowed_640,
       nullptr},
      {"windowed mode: another windowed entry", 1, with({{caret, dialog_windowed_list, 4}, {command, dialog_ok, 0}}),
       1, {800, 600, 800, 600, 1, 16}, nullptr},
      {"windowed mode: Escape keeps the current mode", 1,
       with({{caret, dialog_windowed_list, 0}, {command, dialog_cancel, 0}}), 1, windowed_640, nullptr},
      {"double click in the fullscreen list", 1,
       with({{focus, dialog_fullscreen_list, 0}, {caret, dialog_fullscreen_list, 7}, {double_click, dialog_fullscreen_list, 0}}),
       1, {640, 480, 640, 480, 0, 32}, nullptr},
      {"fullscreen mode: Back with Last Mode takes the focus and keeps the mode", 2,
       with({{caret, dialog_fullscreen_list, 0}, {focus, dialog_back_last_mode, 0}, {command, dialog_back_last_mode, 0}}),
       1, fullscreen_320x240x32, nullptr},
      {"a mode but no list ever active", 1, {{command, dialog_ok, 0}}, 0, {},
       "select_mode_dialogproc: invalid lastactive value:0"},
      {"a mode, focus left the lists: Enter keeps the mode", 1,
       with({{focus, dialog_resolution, 0}, {command, dialog_ok, 0}}), 1, windowed_640, nullptr},
  };
  for (const choose_case& c : cases) {
    SCOPED_TRACE(c.name);
    if (c.fatal != nullptr) {
      // Opening and stepping both stand inside the macro because the program ends while they run.
      EXPECT_FATAL_END("fatalerror", c.fatal, nullptr, open(c.has_current); for (const step& s : c.steps) run(s));
    } else {
      open(c.has_current);
      for (const step& s : c.steps) run(s);
      EXPECT_EQ(mode_dialog.ended, c.ended);
      if (c.ended) {
        EXPECT_EQ(mode_dialog.chosen, c.chosen);
      }
    }
    // Cases without a current mode depend on this: a mode left by the case before would give
    // Escape something to return to.
    screen.close();
    screen = screen_class{};
  }
}

TEST_F(ModeDialog, ChooseAppliesLightDetailAndHardwareSettings) {
  struct settings_case {
    std::int32_t light, resolution, light_map;
    std::int32_t row_number, resolution_index, light_map_index;
  };
  // The light level goes through a table while the two glide indices are stored as they are: level
  // 4 becomes row 6, level 1 row 1. The last case has nothing selected, -1, and all three settings
  // fall to 0.
  const settings_case cases[] = {{4, 2, 3, 6, 2, 3}, {1, 0, 4, 1, 0, 4}, {-1, -1, -1, 0, 0, 0}};
  for (const settings_case& c : cases) {
    open(1);
    mode_dialog__initial_focus();
    mode_dialog__first_paint();
    // Written after open, which resets the dialog.
    mode_dialog.light_detail.selected = c.light;
    mode_dialog.resolution.selected = c.resolution;
    mode_dialog.light_map.selected = c.light_map;
    mode_dialog__command(dialog_ok);
    EXPECT_EQ(engine__get_light_interpolation_row_number(), c.row_number);
    EXPECT_EQ(glide.get_resolution_index(), c.resolution_index);
    EXPECT_EQ(glide.get_light_map_index(), c.light_map_index);
    screen.close();
    screen = screen_class{};
  }
  glide = glide_link{};
}

TEST_F(ModeDialog, ListsAndControls) {
  open(2);
  // Six sizes at two depths each. The suffix appears where the output is larger than the mode, so
  // 320 x 240 has it and 640 x 480 does not.
  ASSERT_EQ(mode_dialog.fullscreen.texts.size(), 12u);
  EXPECT_EQ(mode_dialog.fullscreen.texts[0], "320 x 200 x 16 bit  stretched to 640 x 400");
  EXPECT_EQ(mode_dialog.fullscreen.texts[3], "320 x 240 x 32 bit  stretched to 640 x 480");
  EXPECT_EQ(mode_dialog.fullscreen.texts[7], "640 x 480 x 32 bit");
  // The current mode, 320 x 240 x 32, is the second entry of the second size: 1 * 2 + 1 = 3.
  EXPECT_EQ(mode_dialog.current_index, 3);
  // The windowed list holds the modes of the desktop's depth, without the suffix.
  const std::vector<std::string> windowed = {"320 x 200 x 16 bit", "320 x 240 x 16 bit", "640 x 400 x 16 bit",
                                             "640 x 480 x 16 bit", "800 x 600 x 16 bit", "1024 x 768 x 16 bit"};
  EXPECT_EQ(mode_dialog.windowed.texts, windowed);
  EXPECT_EQ(mode_dialog.windowed.enabled, 1);
  EXPECT_EQ(mode_dialog.light_detail.texts,
            (std::vector<std::string>{"full rendering mode", "half rendering mode", "raw quality mode 1",
                                      "raw quality mode 2", "raw quality mode 3"}));
  EXPECT_EQ(mode_dialog.light_detail.selected, 1);
  EXPECT_EQ(mode_dialog.resolution.texts, (std::vector<std::string>{"640x480", "800x600", "1024x768"}));
  EXPECT_EQ(mode_dialog.light_map.texts,
            (std::vector<std::string>{"160x100", "200x120", "256x160", "320x200", "512x384"}));
  EXPECT_EQ(mode_dialog.back_button_enabled, 1);
  mode_dialog__initial_focus();
  mode_dialog__first_paint();
  EXPECT_EQ(mode_dialog.focus, dialog_fullscreen_list);
  EXPECT_EQ(mode_dialog.fullscreen.selected, 3);
  // Enter falls back on this list when the focus has moved to a control that is not a list.
  EXPECT_EQ(mode_dialog.last_active, dialog_fullscreen_list);
}

// The modes come in 16 and 32 bits, so none matches a 24-bit desktop. The list then shows a
// placeholder text and is disabled instead of being left blank.
TEST_F(ModeDialog, NoModesAndNoFullscreen) {
  // A 24-bit desktop: the windowed list is empty and disabled.
  start(24);
  mode_dialog.reset();
  mode_dialog__open();
  EXPECT_EQ(mode_dialog.windowed.texts, std::vector<std::string>{"no modes available"});
  EXPECT_EQ(mode_dialog.windowed.enabled, 0);
  EXPECT_EQ(mode_dialog.back_button_enabled, 0);
  // No display hardware: the fullscreen list is disabled.
  screen.screen_mode_manager.fullscreen_unavailable = 1;
  // One empty list is tolerated, but with both gone there is nothing to choose and filling them is
  // fatal. The 16-bit desktop set next brings the windowed modes back.
  EXPECT_FATAL_END("fatalerror", "There is no available modes", nullptr, mode_dialog__fill_lists());
  screen.screen_mode_manager.desktop_bits_per_pixel = 16;
  mode_dialog__fill_lists();
  EXPECT_EQ(mode_dialog.fullscreen.enabled, 0);
  EXPECT_EQ(mode_dialog.windowed.enabled, 1);
  // Clears the focus given earlier, so that initial_focus has to choose again and passes over the
  // disabled fullscreen list.
  mode_dialog.focus = 0;
  mode_dialog__initial_focus();
  EXPECT_EQ(mode_dialog.focus, dialog_windowed_list);
}

TEST(ModeDialogLightDetail, GetAndSetThroughTheTable) {
  engine__set_defaults();
  engine__set_error_handler(fatalerror);
  // Levels outside 0 to 4 are clamped: -3 counts as 0, and 5 and 99 count as 4. The table then
  // gives rows 0, 1, 2, 3 and 6, so level 4 skips rows 4 and 5.
  const std::int32_t levels[] = {-3, 0, 1, 2, 3, 4, 5, 99};
  const std::int32_t rows[] = {0, 0, 1, 2, 3, 6, 6, 6};
  for (int i = 0; i < 8; ++i) {
    screen_mode_manager_class::set_light_detail(levels[i]);
    EXPECT_EQ(engine__get_light_interpolation_row_number(), rows[i]) << levels[i];
  }
  engine__set_light_interpolation_row_number(6);
  EXPECT_EQ(screen_mode_manager_class::get_light_detail(), 4);
  // No level stands for row 5, and a row missing from the table reads back as level 0.
  engine__set_light_interpolation_row_number(5);
  EXPECT_EQ(screen_mode_manager_class::get_light_detail(), 0);
}

// The first argument says whether there is a date; with 0 the text is empty and the other three
// are ignored. The day is written without a leading zero.
TEST(ModeDialogInfo, BuildDateAndInfoFile) {
  EXPECT_EQ(mode_dialog__build_date_text(1, 2026, 12, 21), "Executable created on December 21, 2026\r\n\r\n");
  EXPECT_EQ(mode_dialog__build_date_text(1, 1999, 1, 2), "Executable created on January 2, 1999\r\n\r\n");
  EXPECT_EQ(mode_dialog__build_date_text(0, 1999, 1, 2), "");
}

TEST_F(ModeDialog, InfoPanelReadsVeskinfoFromTheWorkingFolder) {
  char previous[4096];
  ASSERT_NE(getcwd(previous, sizeof previous), nullptr);
  const std::string folder = make_temp_folder();
  ASSERT_EQ(chdir(folder.c_str()), 0);
  open(0);
  // Cuts the date text off after its blank line; the 4 covers the two line ends. Its length is
  // used again below, since both openings start with the same date.
  const std::string date = mode_dialog.info.substr(0, mode_dialog.info.find("\r\n\r\n") + 4);
  EXPECT_EQ(date.rfind("Executable created on ", 0), 0u) << date;
  EXPECT_EQ(mode_dialog.info.substr(date.size()), "unable to load veskinfo.txt");
  std::FILE* f = std::fopen("veskinfo.txt", "wb");
  std::fputs("Vesk 1.0\r\nline two\0", f);
  std::fclose(f);
  screen.close();
  screen = screen_class{};
  open(0);
  EXPECT_EQ(mode_dialog.info.substr(date.size()), "Vesk 1.0\r\nline two");
  EXPECT_EQ(mode_dialog.info_length, static_cast<std::int32_t>(mode_dialog.info.size()));
  // The working folder belongs to the whole process, so it is put back for the tests that follow.
  ASSERT_EQ(chdir(previous), 0);
}

// A veskinfo.txt that is a named pipe is no text: the panel says so at once
// instead of waiting for a writer.
TEST_F(ModeDialog, InfoPanelDoesNotWaitOnANamedPipe) {
  char previous[4096];
  ASSERT_NE(getcwd(previous, sizeof previous), nullptr);
  const std::string folder = make_temp_folder();
  ASSERT_EQ(chdir(folder.c_str()), 0);
  ASSERT_EQ(mkfifo("veskinfo.txt", 0600), 0);
  // If opening the pipe did block, the alarm signal would end the process after 20 seconds instead
  // of hanging the run. alarm(0) cancels it once open has returned.
  alarm(20);
  open(0);
  alarm(0);
  EXPECT_NE(mode_dialog.info.find("unable to load veskinfo.txt"), std::string::npos) << mode_dialog.info;
  // Leaves the folder before removing it, and the pipe goes first because rmdir takes only an
  // empty folder.
  ASSERT_EQ(chdir(previous), 0);
  EXPECT_EQ(unlink((folder + "/veskinfo.txt").c_str()), 0);
  EXPECT_EQ(rmdir(folder.c_str()), 0);
}

// Sets the key symbol alone; the zeroed event leaves the modifiers empty, so the dialog sees a
// plain key press.
void push_keycode(SDL_Keycode key) {
  SDL_Event e{};
  e.type = SDL_KEYDOWN;
  e.key.keysym.sym = key;
  SDL_PushEvent(&e);
}

TEST_F(ModeDialog, WindowDrivenByKeys) {
  struct key_case {
    std::int32_t has_current;
    std::vector<SDL_Keycode> keys;
    output_screen_request chosen;
  };
  // Without a mode the caret starts at fullscreen entry 0: two Downs reach 2, 320 x 240 x 16, and
  // End then Up reaches 10, 1024 x 768 x 16. With windowed 640 x 480 it starts at windowed entry
  // 3, so one Down gives 800 x 600.
  const key_case cases[] = {
      {0, {SDLK_DOWN, SDLK_DOWN, SDLK_RETURN}, {640, 480, 320, 240, 0, 16}},
      {0, {SDLK_END, SDLK_UP, SDLK_KP_ENTER}, {1024, 768, 1024, 768, 0, 16}},
      {0, {SDLK_TAB, SDLK_DOWN, SDLK_RETURN}, {640, 480, 320, 240, 1, 16}},
      {1, {SDLK_DOWN, SDLK_RETURN}, {800, 600, 800, 600, 1, 16}},
      {1, {SDLK_DOWN, SDLK_ESCAPE}, windowed_640},
  };
  for (const key_case& c : cases) {
    start(16);
    if (c.has_current == 1) {
      ASSERT_EQ(screen.mode_set(640, 480, 16, 1), 1);
    }
    // The keys are queued before the dialog starts, because the next call does not return until
    // one of them ends it. Every case therefore closes with Enter or Escape.
    for (SDL_Keycode k : c.keys) push_keycode(k);
    screen.screen_mode_manager.select_mode_dialogbox();
    EXPECT_EQ(mode_dialog.chosen, c.chosen);
    // The dialog ends by asking for the chosen mode.
    EXPECT_EQ(screen.current_request.width, c.chosen.width);
    EXPECT_EQ(screen.current_request.windowed, c.chosen.windowed);
    screen.close();
    screen = screen_class{};
  }
}

TEST_F(ModeDialog, EscapeBeforeAnyModeEndsTheProgram) {
  EXPECT_FATAL_END("fatalerror", "select_mode_dialogproc: previous mode invalid", nullptr, start(16);
                   push_keycode(SDLK_ESCAPE); screen.screen_mode_manager.select_mode_dialogbox());
}

}  // namespace

namespace {

TEST_F(ModeDialog, DisplayChangeWhileOpenRefillsTheListsForTheNewDepth) {
  start(16);
  const display_host_format f32 = format_of_bits(32);
  display_host__override_desktop(&f32);
  SDL_Event changed{};
  changed.type = SDL_DISPLAYEVENT;
  // Queued ahead of Enter: the lists have to be refilled while the dialog is still open, and Enter
  // ends it.
  SDL_PushEvent(&changed);
  push_keycode(SDLK_RETURN);
  screen.screen_mode_manager.select_mode_dialogbox();
  EXPECT_EQ(screen.screen_mode_manager.desktop_bits_per_pixel, 32);
  ASSERT_FALSE(mode_dialog.windowed.texts.empty());
  EXPECT_EQ(mode_dialog.windowed.texts[0], "320 x 200 x 32 bit");
  // The fullscreen list does not follow the desktop's depth, so its first entry is still 320 x 200
  // x 16.
  EXPECT_EQ(mode_dialog.chosen, (output_screen_request{640, 400, 320, 200, 0, 16}));
}

}  // namespace
