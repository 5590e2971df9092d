// The player in a one-room level with the units that meet it through sensors:
// a listener that senses "player_info" is told the player's place, speed and
// body at the contact's start and at every step (nothing while the menu is in
// front); a zone that the player senses gives it its entry and exit commands,
// which put the water and normal movement settings in force.
#include <cmath>
#include <string>
#include <vector>

#include "physics/sensor.h"
#include "physics/sensor_selectors.h"
#include "player_fixture.h"

using namespace player_test;

namespace {

// A small sphere at a fixed place: it senses, or is, what its selection says.
struct probe_sensor {
  sensor volume;
  std::vector<place> places;  // msg_player_place received
  std::vector<vector> speeds;
  std::vector<vector> body_positions;
  std::vector<std::string> heard;  // text commands received
  const char* entry = "";
  const char* exit = "";

  void start(const char* selection, bool sensing, const place& at, float radius) {
    volume.init();
    volume.owner = owner_callback{this, &probe_sensor::owner};
    command_line line;
    line.construct();
    line.add(selection);
    std::int32_t category = 0, mask = 0;
    ASSERT_TRUE(sensor_read_selectors(&category, &mask, &line));
    volume.set_category(category);
    if (sensing)
      volume.add_senses(static_cast<std::uint32_t>(mask));
    else
      volume.add_am(static_cast<std::uint32_t>(mask));
    volume.set_sphere(radius);
    volume.contain.set_static_place(&at);
    volume.set_active(1);
  }
  void say(connect_point* partner, const char* text) {
    command_line line;
    line.construct();
    line.add(text);
    command cmd[2] = {command_word(std::int32_t{msg_command_line}), command_word(&line)};
    partner->call(cmd);
  }
  static std::int32_t owner(void* self, command* cmd) {
    auto* p = static_cast<probe_sensor*>(self);
    switch (command_int(cmd, 0)) {
      case msg_player_place:
        p->places.push_back(*command_ptr<place>(cmd, 1));
        p->speeds.push_back(*command_ptr<vector>(cmd, 2));
        p->body_positions.push_back(command_ptr<placement>(cmd, 3)->position);
        return 0;
      case msg_command_line:
        p->heard.emplace_back(command_ptr<command_line>(cmd, 1)->get_text());
        return 0;
      case msg_contact_begin:  // the zone's side: the player senses it
        p->say(command_ptr<connect_point>(cmd, 1), p->entry);
        return 0;
      case msg_contact_end:
        p->say(command_ptr<connect_point>(cmd, 1), p->exit);
        return 0;
      default:
        return 0;
    }
  }
};

class PlayerInfo : public PlayerFixture {
 protected:
  room* level = nullptr;
  void SetUp() override {
    PlayerFixture::SetUp();
    level = build_room();
    // Walking speeds, so that the body moves when told.
    tell("set normal step_speed 300");
    tell("set normal maximum_speed 600");
    tell("set water step_speed 100");
    tell("set water maximum_speed 200");
    tell("normal");
  }
  // The body placed and walking: these tests are about what the sensor
  // tells, so they skip the start's fade-in (and its weapons' chunks).
  void place_body(vector at) {
    const place where{at, level};
    p().body.set_position(&where);
    p().functions.mode = player_mode::walk;
  }
  static vector body_position() {
    vector at{};
    p().body.mover.get_position(&at);
    return at;
  }
};

TEST_F(PlayerInfo, ACreatureThatSensesThePlayerIsToldItsPlaceAtTheStartAndAtEveryStep) {
  probe_sensor creature;
  creature.start("player_info", true, place{vector{800.0f, 60.0f, 0.0f}, level}, 20.0f);
  place_body(vector{0.0f, 60.0f, 0.0f});
  run_for(200);
  ASSERT_FALSE(creature.places.empty()) << "the contact's start";
  EXPECT_EQ(creature.places.front().in_room, level);

  // The body walks: each step tells where it is now, with its speed.
  key(msg_control_down, player_action::forward);
  const std::size_t before = creature.places.size();
  run_for(1000);
  ASSERT_GT(creature.places.size(), before + 5) << "a report at each contact step";
  const vector now = body_position();
  EXPECT_GT(now.z, 50.0f) << "the body walked";
  EXPECT_NEAR(creature.places.back().position.z, now.z, 40.0f);
  EXPECT_FLOAT_EQ(creature.body_positions.back().z, creature.places.back().position.z);
  EXPECT_GT(creature.speeds.back().z, 0.0f);
  creature.volume.release();
}

TEST_F(PlayerInfo, NothingIsToldWhileTheMenuIsInFrontOrBeyondTheRange) {
  probe_sensor near, far;
  near.start("player_info", true, place{vector{300.0f, 60.0f, 0.0f}, level}, 20.0f);
  far.start("player_info", true, place{vector{-900.0f, 60.0f, 900.0f}, level}, 20.0f);  // over 2200 away
  player::set_playing(0);
  place_body(vector{700.0f, 60.0f, -800.0f});
  run_for(500);
  EXPECT_TRUE(near.places.empty()) << "the menu is in front";
  // Unknown messages are ignored too while the menu is in front.
  command odd[1] = {command_word(std::int32_t{msg_switch_on})};
  EXPECT_EQ(player::info_sensor_owner(&global_player, odd), 0);

  player::set_playing(1);
  key(msg_control_down, player_action::forward);
  run_for(500);
  EXPECT_FALSE(near.places.empty()) << "the next step tells it";
  EXPECT_TRUE(far.places.empty()) << "beyond the sensor's 2000";
  near.volume.release();
  far.volume.release();
}

TEST_F(PlayerInfo, AnUnknownMessageWhilePlayingIsFatal) {
  command odd[1] = {command_word(std::int32_t{msg_switch_on})};
  EXPECT_FATAL("E5287", "info_sensor: Nem kiertekelheto command !", player::info_sensor_owner(&global_player, odd));
}

// A zone that the player senses gives the entry command when the body enters
// and the exit command when it leaves; the pickups' and attackers' selections
// both reach it.
TEST_F(PlayerInfo, WalkingThroughAZoneGivesItsEntryAndExitCommands) {
  for (const char* selection : {"upgrade", "enemy_weapon"}) {
    SCOPED_TRACE(selection);
    probe_sensor zone;
    zone.entry = "water";
    zone.exit = "normal";
    zone.start(selection, false, place{vector{0.0f, 60.0f, 250.0f}, level}, 60.0f);
    place_body(vector{0.0f, 60.0f, 0.0f});
    run_for(200);
    EXPECT_EQ(p().control.movement_in_force, &p().control.movement_normal);
    key(msg_control_down, player_action::forward);
    bool waded = false;
    for (int t = 0; t < 400 && body_position().z < 450.0f; ++t) {
      run_for(20);
      if (p().control.movement_in_force == &p().control.movement_water) waded = true;
    }
    key(msg_control_up, player_action::forward);
    EXPECT_GE(body_position().z, 450.0f) << "walked through";
    run_for(200);
    EXPECT_TRUE(waded) << "the water settings were in force inside the zone";
    EXPECT_EQ(p().control.movement_in_force, &p().control.movement_normal) << "and normal again outside";
    zone.volume.release();
  }
}

}  // namespace
