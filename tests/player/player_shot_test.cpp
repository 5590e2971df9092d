// Shots of real generator elements: the two barrels' generators of
// hero_more.vesk are generators whose pieces carry a player-weapon hurt
// sphere; a creature-like recorder (a sensor that senses player weapons,
// where the shots start) is told the weapon's hurt. A rocket leaves a blast
// whose sphere hurts the recorder it reaches and not one beyond it.
#include <string>
#include <vector>

#include "creatures/actor/actor.h"
#include "elements/generators/elements_generators.h"
#include "functions_support.h"
#include "physics/sensor.h"
#include "physics/sensor_selectors.h"
#include "physics/simple_mover.h"

using namespace player_test;

namespace {

constexpr int recorder_row = 22;  // the enemy row: no element type in these tests

const char* const generator_keys[24] = {
    "ciklusidö",       "müködésidö",       "object",           "transparency",       "ambient",        "zoom",
    "forgás_sebesség", "light",            "light(szin)",      "inditás_felület",    "inditás_irány",  "inditás_sebesség",
    "gyorsulás_irány", "gyorsulás_sebesség", "ütközés_fizika", "bántás",             "következö",      "sebesség_minimum",
    "flags",           "follow",           "müködés_után",     "müködés_gömb",       "eröhatás",       "hang"};

// A generator chunk whose lines are empty but for the given keys (flags 0).
std::string generator(int id, const char* name, float x, float z,
                      const std::vector<std::pair<int, const char*>>& values) {
  std::string lines;
  for (int i = 0; i < 24; ++i) {
    const char* value = i == 18 ? "0" : "";
    for (const auto& [key, given] : values)
      if (key == i) value = given;
    lines += std::string(generator_keys[i]) + "=" + value + "\r\n";
  }
  char position[64];
  std::snprintf(position, sizeof position, "%g,0,%g", x, z);
  return "\r\n[chunk]\r\nid=" + std::to_string(id) + "\r\ntype=active\r\nname=" + name +
         "\r\nroomchunkid=0\r\nposition=" + position +
         "\r\nboundary=-1.0,-1.0,-1.0,1.0,1.0,1.0\r\nradius=-1.0\r\nactivetypeid=" + std::to_string(generator_row) +
         "\r\ntype=0\r\nparameterline=24\r\n" + lines;
}

std::string nail_generator(int id, const char* name, float x) {
  return generator(id, name, x, 10.0f, {{1, "1"}, {15, "pw 30 hurt simple 7"}});
}

// A body at rest whose sensor senses player weapons and keeps the commands
// that reach it.
struct creature_recorder {
  simple_mover mover;
  sensor s;
  std::vector<std::string> commands;
  bool started = false;

  static std::int32_t quiet(void*, command* cmd) {
    if (command_int(cmd, 0) == msg_identify) report_identify(command_ptr<char>(cmd, 1), "test", "creature", nullptr);
    return 0;
  }
  static std::int32_t sensor_owner(void* o, command* cmd) {
    auto* self = static_cast<creature_recorder*>(o);
    if (command_int(cmd, 0) == msg_identify) {
      report_identify(command_ptr<char>(cmd, 1), "test", "creature", nullptr);
    } else if (command_int(cmd, 0) == msg_command_line) {
      auto* line = command_ptr<command_line>(cmd, 1);
      self->commands.emplace_back(line->text, line->length);
    }
    return 0;
  }
  void start(const place& at, float radius = 100.0f) {
    mover.owner = owner_callback{this, &creature_recorder::quiet};
    mover.init();
    s.owner = owner_callback{this, &creature_recorder::sensor_owner};
    s.init();
    s.connect_operator(&mover.operator_point);
    std::int32_t category = 0, mask = 0;
    sensor_select_category_and_mask(&category, &mask, 8);  // "player_weapon"
    s.set_category(category);
    s.set_sphere(radius);
    s.set_senses(static_cast<std::uint32_t>(mask));
    mover.set_position(&at);
    started = true;
  }
  void stop() {
    if (!started) return;
    s.release();
    mover.release();
    started = false;
  }
};

// A creature's body: an actor that senses player weapons, standing on the
// floor, and keeps the hurts that it tells its owner.
struct creature_body {
  actor body;
  std::vector<float> hurts;
  bool started = false;

  static std::int32_t handler(void* o, command* cmd) {
    auto* self = static_cast<creature_body*>(o);
    const std::int32_t code = command_int(cmd, 0);
    if (code == msg_identify) report_identify(command_ptr<char>(cmd, 1), "test", "creature body", nullptr);
    if (code == msg_hurt) self->hurts.push_back(command_float(cmd, 1));
    return 0;
  }
  void start(const place& at) {
    body.owner = owner_callback{this, &creature_body::handler};
    body.construct();
    body.set_vulnerable(1);
    body.notify_energy = 1;  // the hurts are told
    body.add_sensed_selector(8);  // "player_weapon"
    body.set_bottom_sphere_radius(20.0f);
    body.set_position(&at);
    started = true;
  }
  void stop() {
    if (!started) return;
    body.destruct();
    started = false;
  }
};

class NailShot : public FunctionsFixture {
 protected:
  creature_recorder creature, outsider;
  creature_body beast;
  void write_files() override {
    // The nail barrels are generators; the other chunks stay recorders.
    write_hero_more({"nail_side_1", "nail_side_2"},
                    nail_generator(90, "nail_side_1", -3.0f) + nail_generator(91, "nail_side_2", 3.0f));
  }
  // "hero_more.vesk" with the named chunks replaced by the generator chunks
  // given (which may add more); every other chunk is a recorder.
  void write_hero_more(const std::vector<std::string>& names, const std::string& generators) {
    std::string text = hero_more();
    for (const std::string& name : names) {
      const std::size_t at = text.find("name=" + name + "\r\n");
      if (at == std::string::npos) continue;
      const std::size_t begin = text.rfind("\r\n[chunk]", at);
      const std::size_t end = text.find("\r\n[chunk]", at);
      text.erase(begin, end == std::string::npos ? std::string::npos : end - begin);
    }
    for (std::size_t at = text.find("activetypeid=14"); at != std::string::npos; at = text.find("activetypeid=14", at + 1))
      text.replace(at, 15, "activetypeid=22");
    const std::string room_end = "name=no_room\r\n";
    text.insert(text.find(room_end) + room_end.size(), generators);
    vesk_test::write_file(folder + "hero_more.vesk", text);
  }
  void SetUp() override {
    weapon_recorder::all().clear();
    PlayerFixture::SetUp();
    elements_generators_register();
    active_type_chunk_handler[recorder_row] = &weapon_recorder::chunk;
    level = build_room();
    for (const char* line : {"set normal step_speed 300", "set normal maximum_speed 400", "normal"}) tell(line);
    const place at{vector{0.0f, 60.0f, 0.0f}, level};
    p().body.set_position(&at);
    tell("set start");
  }
  void TearDown() override {
    creature.stop();
    outsider.stop();
    beast.stop();
    PlayerFixture::TearDown();
    weapon_recorder::all().clear();
  }
};

TEST_F(NailShot, ANailShotHurtsACreatureByTheWeaponsHurt) {
  until_walking();
  creature.start(place{vector{0.0f, 100.0f, 40.0f}, level});
  run_for(100);
  EXPECT_TRUE(creature.commands.empty()) << "nothing before the shot";
  key(msg_control_down, player_action::attack);
  run_for(60);
  key(msg_control_up, player_action::attack);
  run_for(200);
  ASSERT_FALSE(creature.commands.empty());
  for (const std::string& c : creature.commands) EXPECT_EQ(c, "hurt simple 7");
  EXPECT_EQ(creature.commands.size(), 2u) << "one from each barrel";
}

// The barrels' shots hurt within 100: a creature's body standing 120 ahead
// is reached where they start.
class NailShotOnABody : public NailShot {
 protected:
  void write_files() override {
    write_hero_more({"nail_side_1", "nail_side_2"},
                    generator(90, "nail_side_1", -3.0f, 10.0f, {{1, "1"}, {15, "pw 100 hurt simple 7"}}) +
                        generator(91, "nail_side_2", 3.0f, 10.0f, {{1, "1"}, {15, "pw 100 hurt simple 7"}}));
  }
};

TEST_F(NailShotOnABody, ANailShotTakesTheWeaponsHurtOffACreaturesEnergy) {
  until_walking();
  const vector body = p().body.mover.at.position;
  beast.start(place{vector{body.x, 20.0f, body.z + 120.0f}, level});
  run_for(100);
  const float energy = beast.body.energy;
  ASSERT_GT(energy, 20.0f);
  EXPECT_TRUE(beast.hurts.empty());
  key(msg_control_down, player_action::attack);
  run_for(60);
  key(msg_control_up, player_action::attack);
  run_for(300);
  EXPECT_EQ(beast.hurts, (std::vector<float>{7.0f, 7.0f})) << "one shot from each barrel";
  EXPECT_FLOAT_EQ(beast.body.energy, energy - 14.0f);
}

// The rocket: a generator whose piece stands where it starts, has no hurt
// of its own and after 100 ms leaves the blast, a generator whose piece
// hurts by 40 within 120.
class RocketBlast : public NailShot {
 protected:
  void write_files() override {
    write_hero_more({"rocket_shoot"},
                    generator(92, "rocket_shoot", 0.0f, 40.0f, {{1, "0.1"}, {20, "rocket_blast"}}) +
                        generator(93, "rocket_blast", 0.0f, 0.0f, {{1, "0.3"}, {15, "pw 120 hurt simple 40"}}));
  }
};

TEST_F(RocketBlast, TheBlastHurtsWhatItsSphereReachesAndNothingBeyond) {
  until_walking();
  tell("add_rocket 5");
  key(msg_control_down, player_action::select_rocket);
  for (int i = 0; i < 10 && p().functions.weapon_turning == 0; ++i) run_for(10);
  key(msg_control_up, player_action::select_rocket);
  run_for(600);
  ASSERT_EQ(p().functions.nail_side, 0u);
  ASSERT_EQ(p().functions.thrower_mode, 1u);
  ASSERT_EQ(p().functions.weapon_turning, 0u);
  // Sideways of the shot's start (the body's place): 100 away, reached by
  // the blast's 120 with the creature's 10; 200 away, not reached.
  const vector body = p().body.mover.at.position;
  creature.start(place{vector{body.x + 100.0f, body.y, body.z}, level}, 10.0f);
  outsider.start(place{vector{body.x - 200.0f, body.y, body.z}, level}, 10.0f);
  run_for(100);
  key(msg_control_down, player_action::attack);
  for (int i = 0; i < 20 && p().functions.rocket_count == 5; ++i) run_for(10);
  key(msg_control_up, player_action::attack);
  EXPECT_EQ(p().functions.rocket_count, 4);
  run_for(40);
  EXPECT_TRUE(creature.commands.empty()) << "the rocket itself hurts nobody";
  run_for(600);
  ASSERT_FALSE(creature.commands.empty()) << "the blast reaches it";
  for (const std::string& c : creature.commands) EXPECT_EQ(c, "hurt simple 40");
  EXPECT_TRUE(outsider.commands.empty()) << "beyond the blast's sphere";
}

}  // namespace
