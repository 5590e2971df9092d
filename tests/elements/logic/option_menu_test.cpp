// The option menu's panels and lines on a user file of set elements (whose
// "get" answers the message and "set" replaces it): what a settings line
// shows for what the file holds, what it stores on a key, the selection's
// walk, the yes/no keys, the key capture, the name editor and the level
// panel. Keys come in as the user device's actions.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <csignal>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "../../core/report_capture.h"
#include "core/configuration.h"
#include "core/messages.h"
#include "core/project_file.h"
#include "platform/glide_link.h"
#include "platform/input.h"
#include "platform/opengl_link.h"
#include "logic_test_support.h"
#include "render/scene/load/scene_chunks.h"
#include "render/scene/scene_control.h"
#include "render/texture/texture.h"
#include "shell/game_system.h"
#include "shell/menu/option.h"
#include "shell/player_services.h"
#include "shell/devices/user_control.h"
#include "tests/case_names.h"
#include "tests/menu_player.h"

using namespace logic_test;

namespace {

option_unit& u = option_state;

// The user device's actions.
constexpr std::int32_t act_down = 104, act_up = 105, act_home = 106, act_end = 107, act_enter = 108,
                       act_left = 109, act_right = 110, act_clear = 111, act_esc = 112, act_help = 113, act_page_up = 114, act_yes = 115, act_no = 116,
                       act_captured = 117, act_cancel = 118, act_character = 119, act_text_enter = 120;
// The control of the Escape key.
constexpr std::int32_t escape_control = 1;

const char* const settings[] = {
    "do_engine", "do_resolution", "do_shadow_detail", "do_light_detail", "do_enemy_detail", "do_person",
    "do_laser_target", "do_invert_mouse_step", "do_invert_mouse_look_horisontal", "do_invert_mouse_look_vertical",
    "do_mouse_look", "do_mouse_look_speed", "do_bind_forward", "do_bind_backward", "do_bind_strafe_left",
    "do_bind_strafe_right", "do_bind_look_left", "do_bind_look_right", "do_bind_look_select", "do_bind_look_up",
    "do_bind_look_down", "do_bind_jump", "do_bind_change_weapon", "do_bind_attack", "do_bind_select_nail",
    "do_bind_select_flame", "do_bind_select_rocket", "do_bind_select_dark", nullptr};

std::string read_file(const std::string& name) {
  std::ifstream in(name, std::ios::binary);
  std::stringstream bytes;
  bytes << in.rdbuf();
  return bytes.str();
}

std::string set_chunk(int id, const std::string& name, const std::string& message) {
  return active_section(id, name, set_row, {{"cel", ""}, {"uzenet", message}, {"mikor_kuldje", "0"},
                                            {"tovabbkapcsolas", ""}});
}

class OptionMenu : public LogicFixture {
 protected:
  std::string saved_cwd;
  player_service_hooks saved_hooks = player_services;

  // The user file "user_tester.vesk": every setting empty but those given.
  // Its start chunk and links load every setting (a file is saved whole).
  void write_user_file(const std::vector<std::pair<std::string, std::string>>& values,
                       const std::string& file_name = "user_tester.vesk") {
    std::vector<std::string> groups(1);
    for (const char* const* name = settings; *name != nullptr; ++name) {
      if (groups.back().size() + std::strlen(*name) > 200) groups.emplace_back();
      groups.back() += std::string(groups.back().empty() ? "" : " ") + *name;
    }
    std::vector<std::string> chunks;
    int id = 1;
    for (std::size_t i = 0; i < groups.size(); ++i) {
      const std::string next = i + 1 < groups.size() ? "link_" + std::to_string(i + 1) : "";
      chunks.push_back(active_section(id++, i == 0 ? "start" : "link_" + std::to_string(i), set_row,
                                      {{"cel", groups[i]}, {"uzenet", ""}, {"mikor_kuldje", "0"},
                                       {"tovabbkapcsolas", next}}));
    }
    for (const char* const* name = settings; *name != nullptr; ++name) {
      std::string value;
      for (const auto& [key, v] : values)
        if (key == *name) value = v;
      chunks.push_back(set_chunk(id++, *name, value));
    }
    write_temp_file(file_name, text_level(chunks));
  }

  void SetUp() override {
    char cwd[4096];
    ASSERT_NE(getcwd(cwd, sizeof cwd), nullptr);
    saved_cwd = cwd;
    write_temp_file("active description.vesk", read_file("active description.vesk"));
    write_temp_file("menu.vesk", read_file("../../shell/program/menu.vesk"));
    mkdir((temp_folder() + "game").c_str(), 0755);
    write_user_file({});
    ASSERT_EQ(chdir(temp_folder().c_str()), 0);
    LogicFixture::SetUp();
    scene_control.init();
    scene_chunks_register();
    vesk_test::register_menu_player(false);
    option::construct();
    u.font.set_font("menu.vesk/", 88.0f, 66.0f, 24.0f);
  }
  void TearDown() override {
    if (saved_cwd.empty()) return;
    option::close_panel();
    option::destruct();
    // The user file is not saved: the test's settings stay in its own copy.
    vesk_test::menu_player_reset();
    player_services = saved_hooks;
    close_registry();
    scene_control.release();
    scene_chunks_unregister();
    open_registry();
    LogicFixture::TearDown();
    EXPECT_EQ(chdir(saved_cwd.c_str()), 0);
  }

  void start_user() { ASSERT_EQ(vesk_test::menu_player_set_user("tester"), 1); }

  static void key(std::int32_t action, std::int32_t code = 0) {
    command down[3] = {command_word(std::int32_t{msg_control_down}), command_word(action), command_word(code)};
    option::user_owner(&u, down);
  }
  static void release(std::int32_t action) {
    command up[3] = {command_word(std::int32_t{msg_control_up}), command_word(action), 0};
    option::user_owner(&u, up);
  }
  // An arrow: held over one repeat tick, then released.
  static void arrow(std::int32_t action) {
    key(action);
    u.drawn_since_tick = 1;
    option::menu_key_repeat(20.0f);
    release(action);
    option::menu_key_repeat(20.0f);
  }
  static void show(option_menu_line* panel, std::int32_t line) {
    option::set_menu_keys();
    option::go_to_panel(panel, line);
  }
  static std::string shown(int line) { return u.current_panel[line].text; }
  static std::string stored(const std::string& setting) { return deliver("user_tester.vesk/" + setting, "get"); }
};

struct choice_case {
  const char* stored;
  const char* shown;
  friend void PrintTo(const choice_case& c, std::ostream* os) { *os << "stored \"" << c.stored << "\" shows " << c.shown; }
};
const char* stored_text(const choice_case& c) { return c.stored; }

class OptionMenuChoice : public OptionMenu, public ::testing::WithParamInterface<choice_case> {};

// A stored index outside the values shows the first value.
TEST_P(OptionMenuChoice, ShowsTheStoredIndexAndOnlyAnIndexOfTheValues) {
  write_user_file({{"do_shadow_detail", GetParam().stored}});
  start_user();
  show(option_menu::graphics_panel(), 0);
  EXPECT_EQ(shown(6), GetParam().shown);
}

INSTANTIATE_TEST_SUITE_P(Stored, OptionMenuChoice,
                         ::testing::Values(choice_case{"2", "medium"}, choice_case{"4", "very high"},
                                           choice_case{"", "very low"}, choice_case{"-1", "very low"},
                                           choice_case{"5", "very low"}, choice_case{"2147483647", "very low"},
                                           // Beyond 32 bits: not cut down to an index of the values.
                                           choice_case{"4294967298", "very low"},
                                           choice_case{"-4294967294", "very low"}),
                         (vesk_test::name_of<choice_case, stored_text>));

TEST_F(OptionMenu, ChoiceStepsWrapAndAreStoredAndTheDriverSkipsWhatIsNotLoaded) {
  write_user_file({{"do_resolution", "0"}, {"do_engine", "0"}});
  start_user();
  show(option_menu::graphics_panel(), 3);  // video mode
  ASSERT_EQ(u.selected_line, 3);
  struct step {
    std::int32_t arrow;
    const char* shown;
    const char* stored;
  };
  for (const step& s : {step{act_left, "1024 * 768", "2"}, step{act_right, "640 * 480", "0"},
                        step{act_right, "800 * 600", "1"}}) {
    arrow(s.arrow);
    EXPECT_EQ(shown(4), s.shown);
    EXPECT_EQ(stored("do_resolution"), s.stored);
  }
  EXPECT_EQ(u.selected_line, 3) << "a redraw keeps the selection";
  // Enter steps on like right.
  key(act_enter);
  EXPECT_EQ(shown(4), "1024 * 768");

  // Without a Glide or OpenGL library every step lands on software again.
  ASSERT_EQ(glide.module, nullptr);
  option::select_line(1);
  arrow(act_right);
  EXPECT_EQ(shown(2), "software");
  EXPECT_EQ(stored("do_engine"), "0");
}

TEST_F(OptionMenu, LookSpeedShowsTheStoredValueScaledAndStoresItsSteps) {
  write_user_file({{"do_mouse_look_speed", "0.25"}});
  start_user();
  show(option_menu::mouse_settings_panel(), 9);
  ASSERT_EQ(u.selected_line, 9);
  EXPECT_EQ(shown(10), "  5");
  arrow(act_right);
  EXPECT_EQ(shown(10), "  6");
  EXPECT_EQ(stored("do_mouse_look_speed"), "0.3000000000");
  key(act_clear);
  EXPECT_EQ(shown(10), "  1");
  EXPECT_EQ(stored("do_mouse_look_speed"), "0.0500000000");
}

TEST_F(OptionMenu, SwitchesShowYesOrNoAndTakeTheYesNoKeysWhileSelected) {
  write_user_file({{"do_mouse_look", "on"}});
  start_user();
  show(option_menu::mouse_settings_panel(), 0);
  EXPECT_EQ(shown(2), "no") << "an empty answer";
  EXPECT_EQ(shown(8), "yes");
  ASSERT_EQ(u.selected_line, 1);
  EXPECT_EQ(u.yes_no_live, 1u);
  key(act_yes);
  EXPECT_EQ(shown(2), "yes");
  EXPECT_EQ(stored("do_invert_mouse_step"), "on");
  key(act_enter);
  EXPECT_EQ(shown(2), "no");
  EXPECT_EQ(stored("do_invert_mouse_step"), "off");
  // The look speed line does not take them.
  key(act_end);
  EXPECT_EQ(u.selected_line, 9);
  EXPECT_EQ(u.yes_no_live, 0u);
}

TEST_F(OptionMenu, TheSelectionWrapsSkipsWhatCannotBeSelectedAndHomeAndEndFindTheEnds) {
  show(option_menu::options_panel(), 0);
  EXPECT_EQ(u.selected_line, 1) << "line 0 lands on the first selectable line";
  arrow(act_up);
  EXPECT_EQ(u.selected_line, 5) << "up on the first wraps to the last";
  arrow(act_down);
  EXPECT_EQ(u.selected_line, 1) << "down on the last wraps to the first";
  key(act_end);
  EXPECT_EQ(u.selected_line, 5);
  key(act_home);
  EXPECT_EQ(u.selected_line, 1);

  // A panel of lines that all refuse: once around, nothing selected.
  show(option_menu::help_panel(), 0);
  EXPECT_EQ(u.selected_line, -1);
  arrow(act_down);
  EXPECT_EQ(u.selected_line, -1);
  key(act_esc);
  EXPECT_EQ(u.current_panel, option_menu::options_panel());
  EXPECT_EQ(u.selected_line, 1);
}

TEST_F(OptionMenu, EscGoesOneLevelUpToTheLineItCameFromAndOptionsOnlyAfterALevel) {
  struct up_case {
    option_menu_line* panel;
    option_menu_line* parent;
    std::int32_t line;
  };
  for (const up_case& c :
       {up_case{option_menu::graphics_panel(), option_menu::options_panel(), 4},
        up_case{option_menu::customize_player_panel(), option_menu::options_panel(), 2},
        up_case{option_menu::customize_controls_panel(), option_menu::options_panel(), 3},
        up_case{option_menu::quit_panel(), option_menu::options_panel(), 5},
        up_case{option_menu::mouse_settings_panel(), option_menu::customize_controls_panel(), 1},
        up_case{option_menu::moving_controls_panel(), option_menu::customize_controls_panel(), 2},
        up_case{option_menu::weapon_controls_panel(), option_menu::customize_controls_panel(), 3}}) {
    show(c.panel, 0);
    key(act_esc);
    EXPECT_EQ(u.current_panel, c.parent);
    EXPECT_EQ(u.selected_line, c.line);
  }
  // No level entered yet: esc in "options" stays.
  show(option_menu::options_panel(), 4);
  key(act_esc);
  EXPECT_EQ(u.panel_shown, 1u);
  EXPECT_EQ(u.current_panel, option_menu::options_panel());
  // F1 shows the keys; page up goes back like esc.
  key(act_help);
  EXPECT_EQ(u.current_panel, option_menu::help_panel());
  key(act_page_up);
  EXPECT_EQ(u.current_panel, option_menu::options_panel());
  EXPECT_EQ(u.selected_line, 1);
}

TEST_F(OptionMenu, OnTheQuitPanelYQuitsFromEitherLineAndNGoesBackToQuit) {
  // "start level" without levels does nothing; "y" is dead in "options".
  show(option_menu::options_panel(), 1);
  key(act_enter);
  EXPECT_EQ(u.current_panel, option_menu::options_panel());
  key(act_yes);
  EXPECT_EQ(game_system.quit, 0u);

  for (std::int32_t line : {1, 2}) {
    show(option_menu::quit_panel(), line);
    EXPECT_EQ(u.yes_no_live, 1u);
    key(act_no);
    EXPECT_EQ(u.current_panel, option_menu::options_panel());
    EXPECT_EQ(u.selected_line, 5);
    show(option_menu::quit_panel(), line);
    key(act_yes);
    EXPECT_EQ(game_system.quit, 1u);
    game_system.quit = 0;
  }
}

TEST_F(OptionMenu, AKeyBindingCapturesOneOrTwoKeysAndOnlyTheCaptureKeysAreBoundMeanwhile) {
  start_user();
  show(option_menu::moving_controls_panel(), 0);
  ASSERT_EQ(u.selected_line, 1);
  EXPECT_EQ(shown(2), "???");
  struct capture_case {
    const char* key;  // null: delete
    const char* shown;
    const char* stored;
  };
  for (const capture_case& c : {capture_case{"w", "w", "w"}, capture_case{"up", "w up", "w up"},
                                capture_case{"x", "x", "x"}, capture_case{nullptr, "???", ""}}) {
    if (c.key != nullptr) {
      key(act_enter);
      EXPECT_EQ(u.key_sets[option_key_set::capture], 1u);
      EXPECT_EQ(u.key_sets[option_key_set::menu], 0u);
      command captured[2] = {command_word(std::int32_t{msg_menu_key_captured}), command_word(c.key)};
      option::send_to_line(captured);
    } else {
      key(act_clear);
    }
    EXPECT_EQ(u.key_sets[option_key_set::menu], 1u);
    EXPECT_EQ(shown(2), c.shown);
    EXPECT_EQ(stored("do_bind_forward"), c.stored);
  }
  // Tilde or a function key cancels: nothing stored.
  key(act_enter);
  key(act_cancel);
  EXPECT_EQ(u.key_sets[option_key_set::menu], 1u);
  EXPECT_EQ(stored("do_bind_forward"), "");
}

// A second key after a stored key name that leaves no room for it starts
// over with that key alone.
TEST_F(OptionMenu, ASecondKeyThatDoesNotFitAfterTheFirstStartsOver) {
  const std::string long_word(250, 'k');
  write_user_file({{"do_bind_forward", long_word}});
  start_user();
  show(option_menu::moving_controls_panel(), 1);
  EXPECT_EQ(shown(2), long_word);
  key(act_enter);
  command captured[2] = {command_word(std::int32_t{msg_menu_key_captured}), command_word("num_asterisk")};
  option::send_to_line(captured);
  EXPECT_EQ(shown(2), "num_asterisk");
  EXPECT_EQ(stored("do_bind_forward"), "num_asterisk");
}

TEST_F(OptionMenu, TheNameEditorTypesAtMostFifteenCharactersAndEnterSwitchesTheUser) {
  start_user();
  show(option_menu::customize_player_panel(), 0);
  EXPECT_EQ(shown(2), "tester");
  key(act_enter);
  EXPECT_EQ(u.editing, 1u);
  EXPECT_EQ(u.key_sets[option_key_set::text], 1u);
  EXPECT_EQ(u.key_sets[option_key_set::menu], 0u);
  const char* letters = "abcdefghijklmnopqrst";
  for (const char* c = letters; *c != '\0'; ++c) {
    const char name[2] = {*c, '\0'};
    command typed[2] = {command_word(std::int32_t{msg_menu_character}), command_word(name)};
    option::send_to_line(typed);
  }
  // "tester" and nine letters; what is typed past them goes under the mark.
  EXPECT_STREQ(u.edit_buffer, "testerabcdefghi_");
  key(act_text_enter);
  EXPECT_EQ(u.editing, 0u);
  EXPECT_EQ(u.key_sets[option_key_set::menu], 1u);
  EXPECT_STREQ(vesk_test::menu_player.user_name, "testerabcdefghi");
  EXPECT_EQ(shown(2), "testerabcdefghi");
}

TEST_F(OptionMenu, TheLevelPanelKeepsEveryLevelWithItsRowTextAndChunk) {
  const std::string longest(259, 'z');
  option::add_level_line("the halls", "level1.vesk/start");
  option::add_level_line(longest.c_str(), "level2.vesk/start");
  option::add_level_line("the crypt", "level3.vesk/start");
  ASSERT_EQ(u.level_count, 3);
  option_menu_line* panel = option_menu::level_panel();
  EXPECT_STREQ(panel[0].text, "select level");
  struct level_case {
    const char* text;
    float row;
    const char* chunk;
  };
  const level_case levels[] = {{"the halls", 3.0f, "level1.vesk/start"},
                               {longest.c_str(), 4.0f, "level2.vesk/start"},
                               {"the crypt", 5.0f, "level3.vesk/start"}};
  for (int i = 0; i < 3; ++i) {
    EXPECT_STREQ(panel[2 + i].text, levels[i].text);
    EXPECT_EQ(panel[2 + i].row, levels[i].row);
    EXPECT_STREQ(option_menu::level_chunk_name(i), levels[i].chunk);
  }
  EXPECT_EQ(panel[5].text, nullptr);
  // "start level" now opens it on the first level; esc goes back to line 1.
  show(option_menu::options_panel(), 1);
  key(act_enter);
  EXPECT_EQ(u.current_panel, panel);
  EXPECT_EQ(u.selected_line, 2);
  key(act_esc);
  EXPECT_EQ(u.current_panel, option_menu::options_panel());
  EXPECT_EQ(u.selected_line, 1);
}

// A "level" command while the level panel is shown or remembered: the
// panel is rebuilt in a new place, and the menu follows it there.
TEST_F(OptionMenu, ALevelAddedWhileTheLevelPanelIsShownShowsItInTheNewPanel) {
  option::add_level_line("the halls", "level1.vesk/start");
  show(option_menu::level_panel(), 0);
  ASSERT_EQ(u.selected_line, 2);
  option::add_level_line("the crypt", "level2.vesk/start");
  EXPECT_EQ(u.current_panel, option_menu::level_panel());
  EXPECT_EQ(u.panel_to_reopen, option_menu::level_panel());
  EXPECT_EQ(u.selected_line, 2);
  EXPECT_EQ(u.line_count, 4);
  arrow(act_down);
  EXPECT_EQ(u.selected_line, 3);
  EXPECT_STREQ(u.current_panel[3].text, "the crypt");
  key(act_esc);
  EXPECT_EQ(u.current_panel, option_menu::options_panel());
}

// Enter, right or left on "graphics driver" ends also when no step can be
// stored (no user file: every redraw shows the first value again) and when
// no hardware library is loaded; a step that finds no usable driver leaves
// the choice where it is. Each case runs in a process of its own, which an
// alarm ends should the step never return.
TEST_F(OptionMenu, TheDriverLineEndsItsStepsWithOrWithoutAUserAndLibraries) {
  struct driver_case {
    const char* what;
    bool user;
    bool glide_loaded, opengl_loaded;
    std::int32_t action;
    const char* shown;
  };
  const driver_case cases[] = {
      {"no user, enter", false, false, false, act_enter, "software"},
      {"no user, right", false, false, false, act_right, "software"},
      {"no user, OpenGL loaded, right", false, false, true, act_right, "software"},
      {"no user, Glide loaded, left", false, true, false, act_left, "software"},
      {"user, OpenGL loaded, right", true, false, true, act_right, "default opengl"},
      {"user, Glide loaded, left", true, true, false, act_left, "voodoo glide"},
  };
  static int fake_library = 0;
  for (const driver_case& c : cases) {
    SCOPED_TRACE(c.what);
    if (c.user) start_user();
    show(option_menu::graphics_panel(), 1);
    ASSERT_EQ(u.selected_line, 1);
    EXPECT_EXIT(
        {
          alarm(10);
          if (c.glide_loaded) glide.module = reinterpret_cast<host_library*>(&fake_library);
          if (c.opengl_loaded) opengl.module = reinterpret_cast<host_library*>(&fake_library);
          if (c.action == act_enter)
            key(act_enter);
          else
            arrow(c.action);
          std::fprintf(stderr, "shown [%s] selected %d\n", shown(2).c_str(), int(u.selected_line));
          std::fflush(stderr);
          _exit(0);
        },
        ::testing::ExitedWithCode(0), std::string("shown \\[") + c.shown + "\\] selected 1");
    vesk_test::menu_player_reset();
  }
}

// A key pressed and let go between two reads of the input still moves the
// menu at the next tick, once per press, and before a key pressed after it
// in the same read acts: the events go into the input buffer as the window
// thread writes them and are read as the menu reads.
TEST_F(OptionMenu, ATapBetweenTwoReadsCountsOncePerPress) {
  constexpr std::int32_t num_down = 61, num_up = 67, num_left = 63, num_right = 65, enter = 4;
  struct tap_case {
    const char* what;
    std::vector<std::int32_t> codes;  // each pressed and let go, in order
    std::int32_t selected;            // then
    const char* video_mode;           // stored from one case to the next
    const char* shadow_detail;
  };
  const tap_case cases[] = {
      {"down", {num_down}, 5, "640 * 480", "very low"},
      {"three downs", {num_down, num_down, num_down}, 9, "640 * 480", "very low"},
      {"up", {num_up}, 1, "640 * 480", "very low"},
      {"right", {num_right}, 3, "800 * 600", "very low"},
      {"two lefts", {num_left, num_left}, 3, "1024 * 768", "very low"},
      {"down, then enter", {num_down, enter}, 5, "1024 * 768", "low"},
  };
  for (input_class::buffer_class& b : input.buffers) b.init();
  write_user_file({{"do_resolution", "0"}});
  start_user();
  for (const tap_case& c : cases) {
    SCOPED_TRACE(c.what);
    show(option_menu::graphics_panel(), 3);
    ASSERT_EQ(u.selected_line, 3);
    for (std::int32_t code : c.codes) {
      input.read_buffer()->append(input_event{input_key_down, 0, 0, code, 0, 0});
      input.read_buffer()->append(input_event{input_key_up, 0, 0, code, 0, 0});
    }
    user_control.read_input();
    u.drawn_since_tick = 1;
    option::menu_key_repeat(20.0f);
    EXPECT_EQ(u.selected_line, c.selected);
    EXPECT_EQ(shown(4), c.video_mode);
    EXPECT_EQ(shown(6), c.shadow_detail);
    // Nothing further: the keys are up.
    for (int tick = 0; tick < 30; ++tick) {
      u.drawn_since_tick = 1;
      option::menu_key_repeat(20.0f);
    }
    EXPECT_EQ(u.selected_line, c.selected);
  }
  for (input_class::buffer_class& b : input.buffers) b.release();
}

// Every go-to and up line of the panels under its own name: a menu line
// opens its panel on enter, an up line goes back on esc.
TEST_F(OptionMenu, EachGoToAndUpLineHasItsNameAndGoesWhereItSays) {
  option::add_level_line("the halls", "level1.vesk/start");
  struct go_case {
    const char* name;
    option_line_handler handler;
    option_menu_line* from;
    std::int32_t action;
    option_menu_line* to;
    std::int32_t selected;
  };
  using namespace option_menu;
  const go_case cases[] = {
      {"customize_player_line", &customize_player_line, options_panel(), act_enter, customize_player_panel(), 1},
      {"customize_controls_line", &customize_controls_line, options_panel(), act_enter, customize_controls_panel(), 1},
      {"graphics_options_line", &graphics_options_line, options_panel(), act_enter, graphics_panel(), 1},
      {"quit_menu_line", &quit_menu_line, options_panel(), act_enter, quit_panel(), 1},
      {"mouse_settings_line", &mouse_settings_line, customize_controls_panel(), act_enter, mouse_settings_panel(), 1},
      {"moving_controls_line", &moving_controls_line, customize_controls_panel(), act_enter, moving_controls_panel(), 1},
      {"weapon_controls_line", &weapon_controls_line, customize_controls_panel(), act_enter, weapon_controls_panel(), 1},
      {"levels_up_line", &levels_up_line, level_panel(), act_esc, options_panel(), 1},
      {"player_up_line", &player_up_line, customize_player_panel(), act_esc, options_panel(), 2},
      {"controls_up_line", &controls_up_line, customize_controls_panel(), act_esc, options_panel(), 3},
      {"graphics_up_line", &graphics_up_line, graphics_panel(), act_esc, options_panel(), 4},
      {"help_up_line", &help_up_line, help_panel(), act_esc, options_panel(), 1},
      {"mouse_up_line", &mouse_up_line, mouse_settings_panel(), act_esc, customize_controls_panel(), 1},
      {"moving_up_line", &moving_up_line, moving_controls_panel(), act_esc, customize_controls_panel(), 2},
      {"weapon_up_line", &weapon_up_line, weapon_controls_panel(), act_esc, customize_controls_panel(), 3},
  };
  for (const go_case& c : cases) {
    SCOPED_TRACE(c.name);
    std::int32_t index = -1;
    for (std::int32_t i = 0; c.from[i].text != nullptr; ++i)
      if (c.from[i].handler == c.handler) index = i;
    ASSERT_GE(index, 0) << "the panel holds the line";
    show(c.from, c.action == act_esc ? 0 : index);
    if (c.action == act_enter) {
      ASSERT_EQ(u.selected_line, index);
    }
    key(c.action);
    EXPECT_EQ(u.current_panel, c.to);
    EXPECT_EQ(u.selected_line, c.selected);
  }
}

// "start" with the scene and the camera but no "font": the report, before
// any panel would be written with the missing glyphs.
TEST_F(OptionMenu, StartWithoutAFontIsReported) {
  u.font.unload();
  u.scene_set = 1;
  u.camera_set = 1;
  EXPECT_REPORT("game:: option:: start: Nincs definiálva a font ! \n\n <-  ", "game:: option:: Error code: E4435",
                option::start());
  u.scene_set = 0;
  u.camera_set = 0;
}

// The demo's font (as its "font" command loads it) on every panel, with
// every value a choice can show, the longest key bindings and name: a value
// right of its label starts after the label's end and ends at its own place.
TEST_F(OptionMenu, NoValueOverlapsItsLabelOnAnyPanel) {
  write_temp_file("demo_menu.vesk", read_file(saved_cwd + "/../../../demo/menu.vesk"));
  texture_chunk_register();  // the demo's glyphs have a texture
  u.font.set_font("demo_menu.vesk/", 88.0f, 66.0f, 8.0f);
  option::add_level_line("the halls", "level1.vesk/start");
  option::add_level_line("the crypt", "level2.vesk/start");

  option_menu_line* const panels[] = {
      option_menu::options_panel(),         option_menu::customize_player_panel(),
      option_menu::customize_controls_panel(), option_menu::mouse_settings_panel(),
      option_menu::moving_controls_panel(), option_menu::weapon_controls_panel(),
      option_menu::graphics_panel(),        option_menu::quit_panel(),
      option_menu::help_panel(),            option_menu::level_panel(),
  };
  int pairs = 0;
  for (int round = 0; round < 5; ++round) {
    lines values;
    for (const char* const* setting = settings; *setting != nullptr; ++setting) {
      const std::string s = *setting;
      if (s.rfind("do_bind_", 0) == 0)
        values.emplace_back(s, round % 2 == 0 ? "mouse_right_button mouse_left_button" : "");
      else if (s == "do_mouse_look_speed")
        values.emplace_back(s, round % 2 == 0 ? "5" : "0");
      else if (s.rfind("do_invert", 0) == 0 || s == "do_mouse_look")
        values.emplace_back(s, round % 2 == 0 ? "on" : "off");
      else
        values.emplace_back(s, std::to_string(round));
    }
    // A user of its own each round, with a name of the longest kind.
    const std::string name = "abcdefghijklmn" + std::to_string(round);
    write_user_file(values, "user_" + name + ".vesk");
    vesk_test::menu_player_reset();
    ASSERT_EQ(vesk_test::menu_player_set_user(name.c_str()), 1);
    for (option_menu_line* panel : panels) {
      show(panel, 0);
      for (std::int32_t i = 1; panel[i].text != nullptr; ++i) {
        const option_menu_line& label = panel[i - 1];
        const option_menu_line& value = panel[i];
        if (value.kind != option_line_kind::right || label.kind != option_line_kind::left || value.row != label.row)
          continue;
        SCOPED_TRACE(std::string(label.text) + " / " + value.text + " round " + std::to_string(round));
        ++pairs;
        const float label_end = label.string->position.x + label.string->width;
        EXPECT_GT(value.string->position.x, label_end);
        EXPECT_NEAR(value.string->position.x + value.string->width, value.x, 1e-3f);
      }
    }
  }
  EXPECT_EQ(pairs, 5 * (1 + 5 + 10 + 6 + 7 + 5));
  option::close_panel();
  u.font.unload();
  close_registry();
  open_registry();
  chunk_type_set_loader(0, unlinked_chunk_loader);
}

// The test player's Escape binding in play (tests/menu_player.h).
class OptionMenuPlaying : public OptionMenu {
 protected:
  void TearDown() override {
    player_set_playing(0);
    OptionMenu::TearDown();
  }
  static std::vector<user_control_unit*> escape_bindings() {
    std::vector<user_control_unit*> found;
    for (user_control_unit* b = user_control.controls[escape_control]; b != nullptr; b = b->next) found.push_back(b);
    return found;
  }
};

TEST_F(OptionMenuPlaying, EscapeIsBoundToTheOptionActionOnlyWhilePlayingAndItsPressStartsTheMenu) {
  struct playing_case {
    std::int32_t on;
    std::size_t bindings;
  };
  for (const playing_case& c : {playing_case{1, 1}, playing_case{1, 1}, playing_case{0, 0}, playing_case{0, 0},
                                playing_case{1, 1}}) {
    player_set_playing(c.on);
    const std::vector<user_control_unit*> bound = escape_bindings();
    ASSERT_EQ(bound.size(), c.bindings) << "playing " << c.on;
    if (bound.empty()) continue;
    EXPECT_EQ(bound[0]->id, vesk_test::menu_player_option_action);
    EXPECT_EQ(bound[0]->priority, configuration.player_control_priority());
    EXPECT_EQ(bound[0]->flags, binding_flag::down);
  }
  // The press goes to option::start, which wants the option scene first.
  EXPECT_REPORT("game:: option:: start: Nincs definiálva a scene ! \n\n <-  ", "game:: option:: Error code: E4440",
                user_control.key_down(escape_control));
}

// In play the input is read by the user control's refresh: Escape pressed
// and let go before it reaches the player's option action all the same.
TEST_F(OptionMenuPlaying, AnEscapeTapBetweenTwoPlayReadsReachesTheOptionAction) {
  player_set_playing(1);
  ASSERT_EQ(game_mode::current, game_mode::play);
  for (input_class::buffer_class& b : input.buffers) b.init();
  input.read_buffer()->append(input_event{input_key_down, 0, 0, escape_control, 0, 0});
  input.read_buffer()->append(input_event{input_key_up, 0, 0, escape_control, 0, 0});
  EXPECT_REPORT("game:: option:: start: Nincs definiálva a scene ! \n\n <-  ", "game:: option:: Error code: E4440",
                user_control.refresh());
  for (input_class::buffer_class& b : input.buffers) b.release();
}

TEST_F(OptionMenu, WithoutAUserTheSettingsShowTheirFirstValuesAndANewNameCopiesTheUsersFile) {
  // No user: the menu asks nothing and shows the first values.
  show(option_menu::graphics_panel(), 0);
  EXPECT_EQ(vesk_test::menu_player.user_set, 0u);
  EXPECT_EQ(shown(4), "640 * 480");

  write_user_file({{"do_resolution", "2"}}, "game/user_player.vesk");
  ASSERT_EQ(vesk_test::menu_player_set_user("player"), 1);
  show(option_menu::graphics_panel(), 3);
  EXPECT_EQ(shown(4), "1024 * 768");
  arrow(act_right);
  EXPECT_EQ(deliver("user_player.vesk/do_resolution", "get"), "0");

  // A name typed in "customize player" becomes a new user with a copy.
  show(option_menu::customize_player_panel(), 0);
  EXPECT_EQ(shown(2), "player");
  key(act_enter);
  const char letter[] = "x";
  command typed[2] = {command_word(std::int32_t{msg_menu_character}), command_word(letter)};
  option::send_to_line(typed);
  key(act_text_enter);
  EXPECT_STREQ(vesk_test::menu_player.user_name, "playerx");
  EXPECT_EQ(deliver("user_playerx.vesk/do_resolution", "get"), "0");
  struct stat copy {};
  EXPECT_EQ(stat((user_folder + "user_playerx.vesk").c_str(), &copy), 0);
  EXPECT_NE(stat("game/user_playerx.vesk", &copy), 0) << "the game's folder is only read";
}

TEST_F(OptionMenu, HeldArrowsRepeatAtTheMoversTicks) {
  show(option_menu::graphics_panel(), 0);
  key(act_down);
  // Ticks of 20 ms with a frame drawn between: the steps of the repeat.
  std::vector<int> stepped;
  std::int32_t before = u.selected_line;
  for (int tick = 1; tick <= 40; ++tick) {
    u.drawn_since_tick = 1;
    option::menu_key_repeat(20.0f);
    if (u.selected_line != before) stepped.push_back(tick);
    before = u.selected_line;
  }
  EXPECT_EQ(stepped, (std::vector<int>{1, 14, 22, 28, 33, 38}));
  release(act_down);
}

}  // namespace

namespace {

struct refused_case {
  const char* what;
  void (*run)();
  const char* text;
  const char* code_line;
  friend void PrintTo(const refused_case& c, std::ostream* os) { *os << c.what; }
};
const char* refused_what(const refused_case& c) { return c.what; }

class OptionMenuRefuses : public OptionMenu, public ::testing::WithParamInterface<refused_case> {};

TEST_P(OptionMenuRefuses, WithTheCodeOfTheHandler) {
  EXPECT_REPORT(GetParam().text, GetParam().code_line, GetParam().run());
}

void send_to(option_menu_line* line, std::int32_t message) { option_menu::send(line, message); }

INSTANTIATE_TEST_SUITE_P(
    Messages, OptionMenuRefuses,
    ::testing::Values(
        refused_case{"an action the device never binds",
                     [] {
                       command down[3] = {command_word(std::int32_t{msg_control_down}), command_word(std::int32_t{50}),
                                          0};
                       option::user_owner(&option_state, down);
                     },
                     "game:: option:: user: Nincs kezelve ez a lenyomas/felengedes kontrol ! \n\n <-  ",
                     "game:: option:: Error code: E5248"},
        refused_case{"yes to a text line", [] { send_to(&option_menu::options_panel()[0], msg_menu_yes); },
                     "game:: option menu:: default_text_line: Nem kiertekelheto command ! ",
                     "game:: option menu:: Error code: E5247"},
        refused_case{"a key to a menu line",
                     [] { send_to(&option_menu::options_panel()[2], msg_menu_character); },
                     "game:: option menu:: default_menu_line: Nem kiertekelheto command ! ",
                     "game:: option menu:: Error code: E5246"},
        refused_case{"deselect to an up line", [] { send_to(&option_menu::options_panel()[8], msg_menu_deselect); },
                     "game:: option menu:: default_up_line: Nem kiertekelheto command ! ",
                     "game:: option menu:: Error code: E5249"}),
    (vesk_test::name_of<refused_case, refused_what>));

TEST_F(OptionMenu, TheUserCallbackIgnoresEveryOtherMessage) {
  show(option_menu::options_panel(), 1);
  char text[512] = "";
  command identify[2] = {command_word(std::int32_t{msg_identify}), command_word(text)};
  option::user_owner(&u, identify);
  command held[3] = {command_word(std::int32_t{msg_control_held}), command_word(std::int32_t{50}), 0};
  option::user_owner(&u, held);
  EXPECT_EQ(u.selected_line, 1);
}

}  // namespace
