// The option menu in the whole program on a read-only copy of the demo
// game, each run a process of its own: keys go in as SDL events through the
// headless main window, and a script on the game thread waits for the
// menu's state before it presses the next one. The title ends on space; the
// options' fourth line opens "graphics options", whose video mode changes
// the user file of the demo's first user (which the demo's game file sets
// through the test player, tests/menu_player.h);
// esc goes back with the same line selected; a level line leaves the menu
// for the level, and Escape there opens the menu again; the quit line ends
// the program with 0. The user file changed in the menu is saved at the end
// (also when SIGTERM or SIGINT ends the program) into the user folder, where
// the next start finds it; the game's copy
// stays as it was, byte for byte. Arrows are tapped (pressed and let go in
// one frame), and quick taps each step; without a user file "graphics
// driver" ends its steps; a game.vesk cut short of its start chunk ends with
// the report. The menu's sounds are seen in the sound system's console
// lines after the script's marks. Screenshots of the title and of two
// panels are written as PNG into the build folder.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <vector>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include "core/active_type.h"
#include "core/command_line.h"
#include "core/messages.h"
#include "core/release_switch.h"
#include "elements/logic/elements_logic.h"
#include "physics/physics_register.h"
#include "platform/output_dialog.h"
#include "platform/screen.h"
#include "platform/screen_records.h"
#include "platform/system_environment.h"
#include "render/engine.h"
#include "render/render_services.h"
#include "shell/game_system.h"
#include "shell/loop/game_main_loop.h"
#include "shell/menu/option.h"
#include "shell/player_services.h"
#include "tests/platform/platform_test_support.h"
#include "tests/test_temp.h"
#include "tests/menu_player.h"

namespace {

option_unit& u = option_state;

// What the run does after the graphics panel: choose the first level, or
// end the program there. Or quit through the quit line at once; or tap down
// quickly in "options"; or, without a user file, step "graphics driver"; or
// start from a game.vesk cut short of its start chunk; or read the stored
// video mode on the options panel and end. The settings run ends by its
// quit flag or by a signal.
// In vesk_release (the release switch set): quit from a menu that keeps a
// chunk to go back to; or start without a game.vesk.
enum class ending { level, settings, sigterm, sigint, quit, taps, driver, no_start, stored, back_from_quit, no_game };
ending run_ending = ending::level;

int frames = 0, step = 0, wait_frames = 0;
int graphics_selected = -1, back_selected = -1, level_selected = -1, again_selected = -1, quit_selected = -1;
int taps_selected = -1;
std::string resolution_shown, resolution_stored, driver_shown;
void (*real_show_frame)();

// The element types that the levels use and the program does not have yet
// stand in as units that only hold their point.
struct stand_in_element {
  connect_point point;
};
std::vector<std::unique_ptr<stand_in_element>> stand_ins;

std::int32_t stand_in_chunk(connect_point* point, command* cmd) {
  switch (command_int(cmd, 0)) {
    case msg_chunk_create:
      stand_ins.push_back(std::make_unique<stand_in_element>());
      stand_ins.back()->point.init(&stand_in_chunk);
      command_set_ptr(cmd, 1, &stand_ins.back()->point);
      return 0;
    case msg_chunk_link:
      point->connect(command_ptr<connect_point>(cmd, 1));
      return 0;
    case msg_chunk_release:
    case msg_chunk_destroy:
      point->disconnect_all();
      return 0;
    default:
      return 0;
  }
}

void mark(const char* text) { output_dialog.write_line(text); }

void key(SDL_Scancode code, bool down) { push_key(down, code); }
void tap(SDL_Scancode code) {
  key(code, true);
  key(code, false);
}

// The engine's screen as <build>/<name>.png, through the screenshot files.
void screenshot(const char* name) {
  engine_screen s{};
  engine__get_defined_screen(&s);
  if (s.pixels == nullptr) return;
  const std::string base = std::string(VESK_BUILD_FOLDER) + "/" + name;
  clip_description clip{};
  clip.right = s.width;
  clip.bottom = s.height;
  screen_class::screenshot_class::save(base.c_str(), &clip);
  const std::string command = "/usr/bin/convert -size " + std::to_string(s.width) + "x" + std::to_string(s.height) +
                              " -depth 8 rgb:" + base + ".raw " + base + ".png";
  if (std::system(command.c_str()) != 0) std::fprintf(stderr, "convert failed for %s\n", name);
  std::remove((base + ".raw").c_str());
  std::remove((base + ".bif").c_str());
}

std::string ask_user_file(const char* chunk) {
  command_line line;
  line.construct();
  line.add("get");
  player_send_to_user(chunk, &line);
  return line.get_text();
}

bool on_panel(option_menu_line* panel) { return u.panel_shown && u.current_panel == panel; }

// Taps an arrow until the selection is `target`: each press is let go in
// the same frame, before the menu reads it (the arrows step at the mover's
// ticks, and a tap still counts there); the next tap waits for the step.
struct arrow_walk {
  SDL_Scancode code;
  int target;
  bool tapped;
  int from;
};
arrow_walk walk{SDL_SCANCODE_DOWN, 0, false, 0};

// 1 once the selection is at the walk's target.
bool walking() {
  if (walk.tapped) {
    if (u.selected_line == walk.from) return false;
    walk.tapped = false;
  }
  if (u.selected_line == walk.target) return true;
  tap(walk.code);
  walk.tapped = true;
  walk.from = u.selected_line;
  return false;
}

void start_walk(SDL_Scancode code, int target) { walk = arrow_walk{code, target, false, 0}; }

// The quick taps: seven in seven frames, six more in one frame.
int taps_pushed = 0;

bool quitting() { return run_ending == ending::quit || run_ending == ending::back_from_quit; }

// One script step per frame at most: each waits for its state.
void script() {
  switch (step) {
    case 0:
      if (!u.title_running || !u.camera.enabled || ++wait_frames < 10) return;
      wait_frames = 0;
      screenshot("option_menu_title");
      tap(SDL_SCANCODE_SPACE);
      break;
    case 1:
      if (!on_panel(option_menu::options_panel()) || u.selected_line != 1) return;
      if (run_ending == ending::taps) {
        step = 30;
        return;
      }
      if (run_ending == ending::stored) {
        resolution_stored = ask_user_file("do_resolution");
        game_system.set_quit();
        break;
      }
      screenshot("option_menu_options");
      mark("mark down");
      start_walk(SDL_SCANCODE_DOWN, quitting() ? 5 : 4);
      break;
    case 2:
      if (!walking()) return;
      mark("mark enter");
      tap(SDL_SCANCODE_RETURN);
      if (quitting()) step = 20 - 1;
      break;
    case 3:
      if (!on_panel(option_menu::graphics_panel())) return;
      graphics_selected = u.selected_line;
      screenshot("option_menu_graphics");
      if (run_ending == ending::driver) {
        // "graphics driver" is selected: enter, then right, with no user file.
        tap(SDL_SCANCODE_RETURN);
        tap(SDL_SCANCODE_RIGHT);
        step = 40;
        return;
      }
      start_walk(SDL_SCANCODE_DOWN, 3);
      break;
    case 4:
      if (!walking()) return;
      key(SDL_SCANCODE_RIGHT, true);
      break;
    case 5:
      // Right steps at the next mover tick, like every arrow.
      if (std::strcmp(u.current_panel[4].text, "800 * 600") != 0) return;
      key(SDL_SCANCODE_RIGHT, false);
      resolution_shown = u.current_panel[4].text;
      resolution_stored = ask_user_file("do_resolution");
      tap(SDL_SCANCODE_ESCAPE);
      break;
    case 6:
      if (!on_panel(option_menu::options_panel())) return;
      back_selected = u.selected_line;
      if (run_ending == ending::settings) {
        game_system.set_quit();
        break;
      }
      if (run_ending == ending::sigterm || run_ending == ending::sigint) {
        raise(run_ending == ending::sigterm ? SIGTERM : SIGINT);
        break;
      }
      start_walk(SDL_SCANCODE_UP, 1);
      break;
    case 7:
      if (!walking()) return;
      tap(SDL_SCANCODE_RETURN);
      break;
    case 8:
      if (u.level_count == 0 || !on_panel(u.level_panel)) return;
      level_selected = u.selected_line;
      mark("mark level");
      tap(SDL_SCANCODE_RETURN);
      break;
    case 9:
      // The level loads in play mode; a few frames of it, then Escape.
      if (u.panel_shown || game_mode::current != game_mode::play || ++wait_frames < 30) return;
      tap(SDL_SCANCODE_ESCAPE);
      break;
    case 10:
      if (!on_panel(option_menu::options_panel()) || game_mode::current != game_mode::option_menu) return;
      again_selected = u.selected_line;
      game_system.set_quit();
      break;
    case 20:
      if (!on_panel(option_menu::quit_panel())) return;
      quit_selected = u.selected_line;
      if (run_ending == ending::back_from_quit) {
        // As if the menu had been started with "start menu".
        std::strcpy(u.next_chunk, "menu");
        u.next_chunk_set = 1;
        mark("mark quit");
      }
      tap(SDL_SCANCODE_RETURN);
      break;
    case 21:
      // The chunk "menu" starts the menu again, on "options".
      if (run_ending != ending::back_from_quit || game_system.quit != 0 || !on_panel(option_menu::options_panel()))
        return;
      again_selected = u.selected_line;
      mark("mark menu again");
      game_system.set_quit();
      break;
    case 30:
      if (taps_pushed < 7) {
        tap(SDL_SCANCODE_DOWN);
        ++taps_pushed;
        return;
      }
      for (int i = 0; i < 6; ++i) tap(SDL_SCANCODE_DOWN);
      break;
    case 31:
      // Thirteen steps down from line 1 over the five lines 1-5: line 4.
      if (++wait_frames < 30) return;
      taps_selected = u.selected_line;
      game_system.set_quit();
      break;
    case 40:
      // The steps have ended when the frames go on; the menu still answers.
      if (++wait_frames < 10) return;
      driver_shown = u.current_panel[2].text;
      tap(SDL_SCANCODE_ESCAPE);
      break;
    case 41:
      if (!on_panel(option_menu::options_panel())) return;
      back_selected = u.selected_line;
      game_system.set_quit();
      break;
    default:
      return;
  }
  ++step;
}

void watch_show_frame() {
  ++frames;
  script();
  if (frames > 5000) {
    std::fprintf(stderr, "\nstuck at step %d\n", step);
    game_system.set_quit();
  }
  real_show_frame();
}

void report() {
  std::fflush(stdout);
  std::fprintf(stderr, "\ngraphics %d shown %s stored %s back %d level %d again %d quit %d\n", graphics_selected,
               resolution_shown.c_str(), resolution_stored.c_str(), back_selected, level_selected, again_selected,
               quit_selected);
  std::fprintf(stderr, "taps %d driver %s\n", taps_selected, driver_shown.c_str());
}

// The folders of a test's runs, under the test's name in the test root: a
// read-only copy of the demo and a user folder that the game makes. A death
// test's child runs the test body again and finds the ones its parent made.
struct play_folders {
  std::string game, user;
};

// The runs without a user file and with a game.vesk cut short of its start
// chunk change their copy before it is made read-only.
void change_copy(const play_folders& folders, ending how) {
  if (how == ending::driver) std::remove((folders.game + "/game/user_player.vesk").c_str());
  if (how == ending::no_game) std::remove((folders.game + "/game.vesk").c_str());
  if (how == ending::no_start) {
    const std::string name = folders.game + "/game.vesk";
    const std::string game = vesk_test::read_file(name);
    const std::size_t named = game.find("\r\ntype=active\r\nname=start\r\n");
    const std::size_t start = named == std::string::npos ? named : game.rfind("[chunk]", named);
    EXPECT_NE(start, std::string::npos);
    vesk_test::write_file(name, game.substr(0, start));
  }
}

play_folders read_only_demo(ending how = ending::level) {
  const std::string base = vesk_test::temp_root() + "/" + ::testing::UnitTest::GetInstance()->current_test_info()->name();
  play_folders folders{base + "/game", base + "/user"};
  if (mkdir(base.c_str(), 0755) == 0) {
    const std::string copy = "cp -r '" VESK_DEMO_FOLDER "/.' '" + folders.game + "'";
    EXPECT_EQ(std::system(copy.c_str()), 0);
    change_copy(folders, how);
    const std::string read_only = "chmod -R a-w '" + folders.game + "'";
    EXPECT_EQ(std::system(read_only.c_str()), 0);
  }
  return folders;
}

// The copy holds the demo's files byte for byte (with the run's own change)
// and no other; then it is made writable again, so that the test root can go.
void expect_game_unchanged(const play_folders& folders, ending how = ending::level) {
  const std::string expected = folders.game + ".expected";
  const std::string make = "cp -r '" VESK_DEMO_FOLDER "/.' '" + expected + "'";
  EXPECT_EQ(std::system(make.c_str()), 0);
  change_copy(play_folders{expected, folders.user}, how);
  const std::string compare = "diff -r '" + expected + "' '" + folders.game + "' >&2";
  EXPECT_EQ(std::system(compare.c_str()), 0) << "the game's folder changed";
  const std::string writable = "chmod -R u+w '" + folders.game + "'";
  EXPECT_EQ(std::system(writable.c_str()), 0);
}

// How a user file on disk is written: "text" as the demo ships it, "bin"
// once the program saved it.
std::string user_file_form(const std::string& name) {
  std::FILE* file = std::fopen(name.c_str(), "rb");
  if (file == nullptr) return "none";
  char head[4] = {};
  const std::size_t n = std::fread(head, 1, sizeof head, file);
  std::fclose(file);
  if (n == 4 && std::memcmp(head, "text", 4) == 0) return "text";
  if (n == 4 && std::memcmp(head, "bin ", 4) == 0) return "bin";
  return "other";
}

[[noreturn]] void run_demo(ending how, const play_folders& folders, int release = 0) {
  run_ending = how;
  release_switch_set(release);
  dup2(2, 1);
  if (chdir(folders.game.c_str()) != 0 || setenv("VESK_USER_DIR", folders.user.c_str(), 1) != 0) _exit(3);
  // A run that hangs ends here instead of at the suite's timeout.
  alarm(240);
  render_register_services();
  render_register_hardware_engines();
  shell_register_services();
  physics_register();
  elements_logic_register();
  vesk_test::register_menu_player();
  for (connect_handler& handler : active_type_chunk_handler)
    if (handler == nullptr) handler = &stand_in_chunk;
  // The level's offset mover follows a mover element, which is a stand-in here.
  active_type_set_handler("offset_mover", &stand_in_chunk);
  real_show_frame = game_frame.show_frame;
  game_frame.show_frame = watch_show_frame;
  const int code = vesk_main();
  report();
  struct stat user_folder {};
  char user_mode[16] = "none";
  if (stat(folders.user.c_str(), &user_folder) == 0)
    std::snprintf(user_mode, sizeof user_mode, "%o", static_cast<unsigned>(user_folder.st_mode & 0777));
  std::fprintf(stderr, "user file %s, user folder %s, game's user file %s\nexit %d\n",
               user_file_form(folders.user + "/user_player.vesk").c_str(), user_mode,
               user_file_form("game/user_player.vesk").c_str(), code);
  std::fflush(nullptr);
  _exit(code);
}

TEST(OptionMenuProgram, TheTitleEndsOnSpaceAPanelSetsTheUserFileEscReturnsALevelLineLoadsTheLevelAndEscapeComesBack) {
  const play_folders folders = read_only_demo();
  EXPECT_EXIT(run_demo(ending::level, folders), ::testing::ExitedWithCode(0),
              // Moving plays the step sound, entering a panel the select sound.
              "mark down\r?\n(.|\n)*option_step / sound/option_step.wav was loaded"
              "(.|\n)*mark enter\r?\n(.|\n)*option_select / sound/option_select.wav was loaded"
              "(.|\n)*mark level\r?\n(.|\n)*load new scene \\(level1.vesk\\)(.|\n)*ready."
              "(.|\n)*\ngraphics 1 shown 800 \\* 600 stored 1 back 4 level 2 again 1 quit -1\ntaps -1 driver \n"
              "user file bin, user folder 700, game's user file text\nexit 0");
  expect_game_unchanged(folders);
}

TEST(OptionMenuProgram, ASettingChangedInTheMenuLandsInTheUserFolderAndIsThereAtTheNextStart) {
  const play_folders folders = read_only_demo();
  EXPECT_EXIT(run_demo(ending::settings, folders), ::testing::ExitedWithCode(0),
              "\ngraphics 1 shown 800 \\* 600 stored 1 back 4 level -1 again -1 quit -1\ntaps -1 driver \n"
              "user file bin, user folder 700, game's user file text\nexit 0");
  // The demo ships 640 * 480 (0): the next start reads the saved 800 * 600.
  EXPECT_EXIT(run_demo(ending::stored, folders), ::testing::ExitedWithCode(0),
              "\ngraphics -1 shown  stored 1 back -1 level -1 again -1 quit -1\ntaps -1 driver \n"
              "user file bin, user folder 700, game's user file text\nexit 0");
  expect_game_unchanged(folders);
}

// Ctrl+C and SIGTERM quit as the quit line does: the changed setting is saved.
void expect_signal_quits(ending how) {
  const play_folders folders = read_only_demo();
  EXPECT_EXIT(run_demo(how, folders), ::testing::ExitedWithCode(0),
              "\ngraphics 1 shown 800 \\* 600 stored 1 back 4 level -1 again -1 quit -1\ntaps -1 driver \n"
              "user file bin, user folder 700, game's user file text\nexit 0");
  expect_game_unchanged(folders);
}

TEST(OptionMenuProgram, SigtermEndsTheProgramWithZeroAndTheSettingSaved) { expect_signal_quits(ending::sigterm); }

TEST(OptionMenuProgram, SigintEndsTheProgramWithZeroAndTheSettingSaved) { expect_signal_quits(ending::sigint); }

TEST(OptionMenuProgram, TheQuitLineEndsTheProgramWithZero) {
  const play_folders folders = read_only_demo();
  // Nothing changed: nothing is saved and no user folder is made.
  EXPECT_EXIT(run_demo(ending::quit, folders), ::testing::ExitedWithCode(0),
              "\ngraphics -1 shown  stored  back -1 level -1 again -1 quit 1\ntaps -1 driver \n"
              "user file none, user folder none, game's user file text\nexit 0");
  expect_game_unchanged(folders);
}

// vesk_release quits from a menu that has no chunk to go back to, as vesk
// does; from one started with a chunk it goes there (here the menu again),
// and the program goes on.
TEST(OptionMenuProgram, TheReleaseQuitLineLeavesForTheKeptChunk) {
  const play_folders folders = read_only_demo();
  EXPECT_EXIT(run_demo(ending::quit, folders, 1), ::testing::ExitedWithCode(0),
              "\ngraphics -1 shown  stored  back -1 level -1 again -1 quit 1\ntaps -1 driver \n"
              "user file none, user folder none, game's user file text\nexit 0");
  EXPECT_EXIT(run_demo(ending::back_from_quit, folders, 1), ::testing::ExitedWithCode(0),
              "mark quit\r?\n(.|\n)*mark menu again\r?\n(.|\n)*"
              "\ngraphics -1 shown  stored  back -1 level -1 again 1 quit 1\ntaps -1 driver \n"
              "user file none, user folder none, game's user file text\nexit 0");
  // vesk quits in the same place.
  EXPECT_EXIT(run_demo(ending::back_from_quit, folders, 0), ::testing::ExitedWithCode(0),
              "\ngraphics -1 shown  stored  back -1 level -1 again -1 quit 1\ntaps -1 driver \n");
  expect_game_unchanged(folders);
}

// Arrow taps pressed and let go before the menu reads them: each one steps,
// also when several come in one frame.
TEST(OptionMenuProgram, QuickTapsOfAnArrowEachMoveTheSelection) {
  const play_folders folders = read_only_demo();
  EXPECT_EXIT(run_demo(ending::taps, folders), ::testing::ExitedWithCode(0),
              "\ntaps 4 driver \nuser file none, user folder none, game's user file text\nexit 0");
  expect_game_unchanged(folders);
}

// Without a user file nothing a step of "graphics driver" chooses is kept:
// enter and right end, the driver stays "software", esc still goes back.
TEST(OptionMenuProgram, TheGraphicsDriverStepsEndWithoutAUserFile) {
  const play_folders folders = read_only_demo(ending::driver);
  EXPECT_EXIT(run_demo(ending::driver, folders), ::testing::ExitedWithCode(0),
              "\ngraphics 1 shown  stored  back 4 level -1 again -1 quit -1\ntaps -1 driver software\n"
              "user file none, user folder none, game's user file none\nexit 0");
  expect_game_unchanged(folders, ending::driver);
}

// Without a game.vesk each program ends at once with its own text of the
// file that cannot be opened, shown whole.
TEST(OptionMenuProgram, AMissingGameFileEndsWithEachProgramsText) {
  const play_folders folders = read_only_demo(ending::no_game);
  EXPECT_EXIT(run_demo(ending::no_game, folders, 0), ::testing::ExitedWithCode(1),
              "project file:: Nem tudta megnyitni ezt a file-t ! \\(file: game.vesk\\) ");
  EXPECT_EXIT(run_demo(ending::no_game, folders, 1), ::testing::ExitedWithCode(1),
              "project file:: Can't open this VESK file ! \\(file: game.vesk\\) ");
  expect_game_unchanged(folders, ending::no_game);
}

// A game.vesk cut short of its start chunk ends at once with the report.
TEST(OptionMenuProgram, AGameWithoutItsStartChunkEndsWithTheReport) {
  const play_folders folders = read_only_demo(ending::no_start);
  EXPECT_EXIT(run_demo(ending::no_start, folders), ::testing::ExitedWithCode(1),
              "run_start_chunk: Nem tudtuk betölteni a start chunk-ot: game.vesk/start !");
  expect_game_unchanged(folders, ending::no_start);
}

}  // namespace
