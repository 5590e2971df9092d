// The player's text commands and its "set" table: each row's conversion and
// target, the rows that only check their words, and the refusals.
#include "player_fixture.h"

using namespace player_test;

namespace {

// Sends command lines to the player through the fixture's tell and reads the results back from the
// player's own fields. A "set" line names its row in the second word and gives the value after it;
// most values land in the control, while the energy loss and the checkpoint land in the functions.
// A change to a movement record also reaches the body if that record is in force. A malformed line
// is fatal, but a collecting command without its number just leaves the count alone.
class PlayerCommands : public PlayerFixture {
 protected:
  // "demo_object" loads the head-up display's pieces.
  void write_files() override {
    vesk_test::write_file(folder + "panel.vesk", vesk_test::read_file(std::string(VESK_DEMO_FOLDER) + "/panel.vesk"));
  }
};

// The field is a pointer to member, so one loop can check rows that write to different fields of
// the control.
struct on_off_case {
  const char* word;
  std::uint32_t player_control::*field;
};

TEST_F(PlayerCommands, OnOffRowsTakeExactlyOnOrOff) {
  using pc = player_control;
  for (const on_off_case& c : {on_off_case{"invert_mouse_step", &pc::invert_mouse_step},
                               on_off_case{"invert_mouse_strafe", &pc::invert_mouse_strafe},
                               on_off_case{"invert_mouse_look_horisontal", &pc::invert_mouse_look_horisontal},
                               on_off_case{"invert_mouse_look_vertical", &pc::invert_mouse_look_vertical},
                               on_off_case{"mouse_look", &pc::mouse_look}}) {
    // Both words are tried on the same field: whatever value it starts with, one of the two lines
    // has to change it, so a row that stores nothing cannot pass.
    tell((std::string("set ") + c.word + " on").c_str());
    EXPECT_EQ(p().control.*(c.field), 1u) << c.word;
    tell((std::string("set ") + c.word + " off").c_str());
    EXPECT_EQ(p().control.*(c.field), 0u) << c.word;
  }
}

TEST_F(PlayerCommands, ValueRowsStoreTheirConvertedValues) {
  player_control& c = p().control;
  tell("set look_horisontal_speed 90");
  // Look speeds are given in degrees per second and kept per millisecond: 90 / 1000 = 0.09.
  EXPECT_FLOAT_EQ(c.look_horisontal_speed, 0.09f);
  tell("set look_vertical_speed 45");
  EXPECT_FLOAT_EQ(c.look_vertical_speed, 0.045f);
  tell("set mouse_move_speed 3");
  // The two mouse factors have different scales: a move speed is divided by 100 (3 gives 0.03), a
  // look speed by 10 (2 gives 0.2).
  EXPECT_FLOAT_EQ(c.mouse_move_factor, 0.03f);
  tell("set mouse_look_speed 2");
  EXPECT_FLOAT_EQ(c.mouse_look_factor, 0.2f);
  tell("set energy_lose 5");
  // The number is a time in seconds and the stored rate is its inverse per millisecond: 1 / (5 *
  // 1000) = 0.0002.
  EXPECT_FLOAT_EQ(p().functions.energy_loss_rate, 0.0002f);
  tell("set energy_lose 0");
  EXPECT_FLOAT_EQ(p().functions.energy_loss_rate, 0.0f) << "no loss rather than a division by zero";
  struct setting_case {
    const char* command;
    std::uint32_t player_control::*field;
    std::uint32_t value;
  };
  using pc = player_control;
  for (const setting_case& s : {setting_case{"set engine 2", &pc::engine_setting, 2},
                                setting_case{"set resolution 1", &pc::resolution_setting, 1},
                                setting_case{"set light_detail 1", &pc::light_detail_setting, 1},
                                setting_case{"set shadow_detail 4", &pc::shadow_detail_setting, 4},
                                setting_case{"set enemy_detail 0", &pc::enemy_detail_setting, 0},
                                setting_case{"set laser_target 2", &pc::laser_target_setting, 2},
                                setting_case{"set person 1", &pc::person_setting, 1}}) {
    tell(s.command);
    EXPECT_EQ(p().control.*(s.field), s.value) << s.command;
  }
  // The row "set person 1" above has filled person_setting, yet the camera still shows first
  // person.
  EXPECT_EQ(p().camera.person, 0u) << "settings wait for apply_settings";
  tell("set checkpoint level1.vesk/check_2");
  EXPECT_EQ(p().functions.checkpoint_set, 1u);
  EXPECT_STREQ(p().functions.checkpoint_name, "level1.vesk/check_2");
  // Words that are only checked.
  tell("set object hero");
  tell("set demo_object hero.vesk");
  tell("set demo_anim walk walk.anim 12 3");
}

TEST_F(PlayerCommands, AMovementRecordChangedInForceTakesEffectAtOnce) {
  // Puts the water record in force, so the next line changes the record the body is using: 200 per
  // second becomes 0.2 per millisecond.
  tell("water");
  tell("set water maximum_speed 200");
  EXPECT_FLOAT_EQ(p().body.side_max_speed, 0.2f) << "applied again while in force";
  tell("set normal maximum_speed 500");
  EXPECT_FLOAT_EQ(p().body.side_max_speed, 0.2f) << "not in force: waits";
  // Choosing the record copies its waiting value of 500 to the body as 0.5 and moves the
  // movement_in_force pointer, which is compared by address with the control's own records.
  tell("normal");
  EXPECT_FLOAT_EQ(p().body.side_max_speed, 0.5f);
  EXPECT_EQ(p().control.movement_in_force, &p().control.movement_normal);
  tell("fly");
  EXPECT_EQ(p().control.movement_in_force, &p().control.movement_fly);
}

TEST_F(PlayerCommands, CollectingTakesANumberAndNoneIsNoError) {
  tell("add_rocket 5");
  // Without a number the count must stay at the 5 collected above; the flame fuel is tried the
  // same way with a fraction.
  tell("add_rocket");
  tell("add_dark 2");
  tell("add_flame 1.5");
  tell("add_flame");
  EXPECT_EQ(p().functions.rocket_count, 5);
  EXPECT_EQ(p().functions.dark_count, 2);
  EXPECT_FLOAT_EQ(p().functions.flame_fuel, 1.5f);
  // Alone, "set", "bind" and "camera" do nothing; other first words are the body's.
  tell("set");
  tell("bind");
  tell("camera");
  tell("energy 50");
  command_line line;
  line.construct();
  // Starts at 7 so that a failed read can be told from one that stores zero: on the empty line
  // read_long returns 0 and leaves the 7 standing.
  std::int32_t value = 7;
  EXPECT_EQ(player::read_long(&line, &value), 0u);
  EXPECT_EQ(value, 7);
  line.add("12");
  EXPECT_EQ(player::read_long(&line, &value), 1u);
  EXPECT_EQ(value, 12);
}

struct refusal_case {
  const char* command;
  const char* code;
  const char* text;
};

// The cases shorten or misspell a line at different words. "set demo_anim" is cut twice, after the
// name and after the file, and each cut has its own code, while a missing number gives E4346 for
// speeds and settings alike. ON in capitals is refused because the words are compared with case.
TEST_F(PlayerCommands, RefusalsAreFatal) {
  for (const refusal_case& c : {
           refusal_case{"set run 1", "E4353", "player:: process_set: Ismeretlen beállitó parancs: set run 1"},
           refusal_case{"set mouse_look", "E1057", "process_set: Nincs megadva az ON/OFF !"},
           refusal_case{"set mouse_look ON", "E1058", "csak ON/OFF lehet: ON !"},
           refusal_case{"set look_vertical_speed", "E4346", "process_set: Az erteket nem tudjuk beolvasni !"},
           refusal_case{"set engine", "E4346", "process_set: Az erteket nem tudjuk beolvasni !"},
           refusal_case{"set object", "E4347", "process_set_object: Nincs megadva az object chunk neve !"},
           refusal_case{"set demo_object", "E4348", "process_set_demo_object: Nincs megadva a hero project file neve"},
           refusal_case{"set demo_anim walk", "E4350", "process_set_demo_anim: Nincs megadva az animacios file nev"},
           refusal_case{"set demo_anim walk walk.anim", "E4351", "Nincs megadva a lejatszas frame/sec sebessege"},
           refusal_case{"set checkpoint", "E4352", "process_set_checkpoint: Nincs megadva az checkpoint chunk neve"},
           refusal_case{"set user_selector", "E4452", "process_set_user_selector: Nincs megadva az user"},
           refusal_case{"set user", "E4451", "process_set_user: Nincs megadva az user neve !"},
           refusal_case{"camera zoom 3", "E4354", "player camera:: process_set: Ismeretlen beállitó parancs: camera zoom 3"},
       }) {
    EXPECT_FATAL(c.code, c.text, tell(c.command)) << c.command;
  }
}

}  // namespace
