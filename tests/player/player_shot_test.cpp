// A nail shot of a real generator element: the two barrels' generators of
// hero_more.vesk are generators whose pieces carry a player-weapon hurt
// sphere; a creature-like recorder (a sensor that senses player weapons,
// where the shots start) is told the weapon's hurt.
#include <string>
#include <vector>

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

std::string nail_generator(int id, const char* name, float x) {
  std::string lines;
  for (int i = 0; i < 24; ++i) {
    const char* value = i == 1 ? "1" : i == 15 ? "pw 30 hurt simple 7" : i == 18 ? "0" : "";
    lines += std::string(generator_keys[i]) + "=" + value + "\r\n";
  }
  char position[64];
  std::snprintf(position, sizeof position, "%g,0,10", x);
  return "\r\n[chunk]\r\nid=" + std::to_string(id) + "\r\ntype=active\r\nname=" + name +
         "\r\nroomchunkid=0\r\nposition=" + position +
         "\r\nboundary=-1.0,-1.0,-1.0,1.0,1.0,1.0\r\nradius=-1.0\r\nactivetypeid=" + std::to_string(generator_row) +
         "\r\ntype=0\r\nparameterline=24\r\n" + lines;
}

// A body at rest whose sensor senses player weapons and keeps the commands
// that reach it.
struct creature_recorder {
  simple_mover mover;
  sensor s;
  std::vector<std::string> commands;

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
  void start(const place& at) {
    mover.owner = owner_callback{this, &creature_recorder::quiet};
    mover.init();
    s.owner = owner_callback{this, &creature_recorder::sensor_owner};
    s.init();
    s.connect_operator(&mover.operator_point);
    std::int32_t category = 0, mask = 0;
    sensor_select_category_and_mask(&category, &mask, 8);  // "player_weapon"
    s.set_category(category);
    s.set_sphere(100.0f);
    s.set_senses(static_cast<std::uint32_t>(mask));
    mover.set_position(&at);
  }
  void stop() {
    s.release();
    mover.release();
  }
};

class NailShot : public FunctionsFixture {
 protected:
  creature_recorder creature;
  void write_files() override {
    // The nail barrels are generators; the other chunks stay recorders.
    std::string text = hero_more();
    for (const char* name : {"nail_side_1", "nail_side_2"}) {
      const std::size_t at = text.find("name=" + std::string(name) + "\r\n");
      const std::size_t begin = text.rfind("\r\n[chunk]", at);
      const std::size_t end = text.find("\r\n[chunk]", at);
      text.erase(begin, end == std::string::npos ? std::string::npos : end - begin);
    }
    const std::string room_end = "name=no_room\r\n";
    const std::size_t after_room = text.find(room_end) + room_end.size();
    text.insert(after_room, nail_generator(90, "nail_side_1", -3.0f) + nail_generator(91, "nail_side_2", 3.0f));
    for (std::size_t at = text.find("activetypeid=14"); at != std::string::npos; at = text.find("activetypeid=14", at + 1)) {
      const std::size_t name_at = text.rfind("name=", at);
      if (text.compare(name_at, 15, "name=nail_side_") != 0) text.replace(at, 15, "activetypeid=22");
    }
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

}  // namespace
