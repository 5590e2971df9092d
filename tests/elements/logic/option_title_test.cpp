// The option unit on the demo game's start chain, each run a process of its
// own: the title scene loads and the unit's camera device draws it, the
// countdown ends the title (which hands over to the "menu" chain), and the
// unit's commands refuse what they cannot use once the title's scene went.
// A title without a next chunk ends the program. The runs play a copy of
// the demo.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <unistd.h>

#include "core/command_line.h"
#include "core/messages.h"
#include "elements/logic/elements_logic.h"
#include "physics/physics_register.h"
#include "platform/screen_records.h"
#include "platform/system_environment.h"
#include "render/engine.h"
#include "render/render_services.h"
#include "shell/game_system.h"
#include "shell/loop/game_main_loop.h"
#include "shell/menu/option.h"
#include "tests/test_temp.h"
#include "tests/case_names.h"
#include "tests/silent_player.h"

namespace {

// What the run does once the title has ended: nothing (the run stops), or
// end the menu's scene again and then send the unit a line.
const char* after_title_line = nullptr;
int end_again = 0;
// 1: a few frames into the title, a title without a next chunk takes its
// place and ends at once.
int end_without_next = 0;

int frames = 0, title_frames = 0, drawn_title_frames = 0, title_seen = 0, title_ended = 0;
void (*real_show_frame)();

// Pixels of the screen that are not black.
long lit_pixels() {
  engine_screen s;
  engine__get_defined_screen(&s);
  if (s.pixels == nullptr) return 0;
  long lit = 0;
  for (std::int32_t y = 0; y < s.height; ++y) {
    const std::uint8_t* row = s.pixels + static_cast<std::ptrdiff_t>(y) * s.bytes_per_row;
    for (std::int32_t x = 0; x < s.width * s.bytes_per_pixel; x += s.bytes_per_pixel) {
      std::uint32_t v = 0;
      for (std::int32_t b = 0; b < s.bytes_per_pixel; ++b) v |= row[x + b];
      lit += v != 0;
    }
  }
  return lit;
}

void deliver(const char* text) {
  command_line line;
  line.construct();
  char copy[command_line::text_size];
  std::snprintf(copy, sizeof copy, "%s", text);
  for (char* word = std::strtok(copy, " "); word != nullptr; word = std::strtok(nullptr, " ")) line.add(word);
  command inner[2] = {command_word(std::int32_t{msg_command_line}), command_word(&line)};
  command outer[2] = {command_word(std::int32_t{msg_chunk_deliver}), command_word(inner)};
  option_state.chunk_point.send(outer);
}

void watch_show_frame() {
  ++frames;
  if (option_state.title_running) {
    title_seen = 1;
    ++title_frames;
    if (option_state.camera.enabled && lit_pixels() > 1000) ++drawn_title_frames;
    if (end_without_next && title_frames == 5) {
      deliver("start_title 100");
      option::end_title();
    }
  } else if (title_seen && !title_ended) {
    title_ended = 1;
    if (after_title_line != nullptr) {
      if (end_again) option::end_title();
      // Lines separated by ';'.
      char lines[command_line::text_size];
      std::snprintf(lines, sizeof lines, "%s", after_title_line);
      char* rest = lines;
      for (char* one = strsep(&rest, ";"); one != nullptr; one = strsep(&rest, ";")) deliver(one);
    }
    game_system.set_quit();
  }
  if (frames > 20000) game_system.set_quit();
  real_show_frame();
}

[[noreturn]] void run_demo() {
  dup2(2, 1);
  const std::string folder = vesk_test::make_temp_folder("option_title");
  const std::string copy = "cp -r ../../../demo/. '" + folder + "'";
  if (std::system(copy.c_str()) != 0 || chdir(folder.c_str()) != 0) _exit(3);
  render_register_services();
  render_register_hardware_engines();
  shell_register_services();
  physics_register();
  elements_logic_register();
  vesk_test::register_silent_player();
  real_show_frame = game_frame.show_frame;
  game_frame.show_frame = watch_show_frame;
  const int code = vesk_main();
  std::fflush(stdout);
  std::fprintf(stderr, "\ntitle %d drawn %d ended %d menu scene %u camera %u\nexit %d\n", title_seen,
               drawn_title_frames > 0, title_ended, option_state.scene_set, option_state.camera_set, code);
  std::fflush(nullptr);
  _exit(code);
}

TEST(OptionTitle, TheDemoTitleIsDrawnByTheUnitsCameraAndItsCountdownHandsOverToTheMenuChain) {
  EXPECT_EXIT(run_demo(), ::testing::ExitedWithCode(0),
              "\ntitle 1 drawn 1 ended 1 menu scene 0 camera 0\nexit 0");
}

// The camera's frame event that is already queued when such a title ends
// finds no option scene: nothing is drawn, the program ends with 0.
TEST(OptionTitle, ATitleWithoutANextChunkEndsTheProgramWithZero) {
  // Set in the child only: the cases after this one keep the title's next chunk.
  EXPECT_EXIT(
      {
        end_without_next = 1;
        run_demo();
      },
      ::testing::ExitedWithCode(0), "\ntitle 1 drawn 1 ended 0 menu scene 0 camera 0\nexit 0");
}

// A level's end runs the menu's chain again while the option scene is still
// held (for esc): the new "scene" lets the held one go and loads it anew.
TEST(OptionTitle, ASceneLineWhileTheOptionSceneIsHeldLoadsItAnew) {
  EXPECT_EXIT(
      {
        after_title_line = "scene option.vesk;camera cam_menu cam_menu_look;scene option.vesk;"
                           "camera cam_menu cam_menu_look;start";
        run_demo();
      },
      ::testing::ExitedWithCode(0), "\ntitle 1 drawn 1 ended 1 menu scene [01] camera [01]\nexit 0");
}

struct refused_case {
  int end_again;
  const char* line;
  const char* report;
  friend void PrintTo(const refused_case& c, std::ostream* os) { *os << "\"" << c.line << "\""; }
};
const char* refused_line(const refused_case& c) { return c.line; }

class OptionRefuses : public ::testing::TestWithParam<refused_case> {};

TEST_P(OptionRefuses, WithTheReportOfTheCommand) {
  const refused_case& c = GetParam();
  EXPECT_EXIT(
      {
        end_again = c.end_again;
        after_title_line = c.line;
        run_demo();
      },
      ::testing::ExitedWithCode(1), c.report);
}

INSTANTIATE_TEST_SUITE_P(
    Lines, OptionRefuses,
    ::testing::Values(
        // The ended scene takes "scene set" and "camera set" with it.
        refused_case{1, "start", "option:: start: Nincs defini.+lva a scene !"},
        refused_case{1, "start_title 2", "option:: start: Nincs defini.+lva a scene !"},
        // A new scene wants its camera before the menu or the title starts.
        refused_case{1, "scene option.vesk;start", "option:: start: Nincs defini.+lva a kamera !"},
        refused_case{1, "scene option.vesk;start_title", "option:: start: Nincs defini.+lva a kamera !"},
        refused_case{1, "camera cam_menu", "option:: process_set_camera: Nincs defini.+lva a scene !"},
        refused_case{0, "font menu.vesk/ 88 six 8", "option:: process_set_font: .+ vonal helye: font menu.vesk/ 88 six 8 !"},
        refused_case{0, "font menu.vesk/ 88 66 8x", "option:: process_set_font: .+ Y m.+rete: font menu.vesk/ 88 66 8x !"},
        refused_case{0, "start_title 3s", "option:: process: Ismeretlen szoveges parancs: start_title 3s"},
        refused_case{0, "jump", "option:: process: Ismeretlen szoveges parancs: jump"}),
    (vesk_test::name_of<refused_case, refused_line>));

}  // namespace
