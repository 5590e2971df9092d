// The player functions' set-up: the player fixture's one-room level with a
// "hero_more.vesk" whose seven weapon generators and eight base objects are
// recorders (an element type of the test's own on the generator row) that
// keep what the weapon step tells them, the body placed on the floor, the
// movement settings of a level, and the player started.
#pragma once

#include <cstddef>
#include <memory>
#include <string>
#include <vector>

#include "core/active_chunk.h"
#include "player_fixture.h"

namespace player_test {

// The number links the level text to the recorders: hero_more writes it as the activetypeid of its
// chunks, and SetUp stores weapon_recorder::chunk at the same index of active_type_chunk_handler.
// A chunk of that row is then created, loaded and linked through chunk, later messages are kept by
// default_handler, and a test finds the unit by name to read what it got. The units sit in one
// static list that the fixture empties before and after a test.
constexpr int generator_row = 14;

// One recorder unit per chunk of the recorder type.
struct weapon_recorder {
  connect_point chunk_point;
  connect_point default_point;
  std::string name;
  float position[3] = {};
  std::vector<std::int32_t> codes;
  std::vector<float> shot_times;  // frame times (ms) of each msg_generate_at
  std::vector<vector> start_vectors;
  std::vector<std::string> lines;
  std::uint32_t switched_on = 0;
  std::uint32_t destroyed = 0;

  // A handler is given only the address of the embedded point, so the member's offset is
  // subtracted to get back to the unit. It holds only for a chunk_point; a default_point needs
  // of_default.
  static weapon_recorder* of_chunk(connect_point* p) {
    return reinterpret_cast<weapon_recorder*>(reinterpret_cast<char*>(p) - offsetof(weapon_recorder, chunk_point));
  }
  static weapon_recorder* of_default(connect_point* p) {
    return reinterpret_cast<weapon_recorder*>(reinterpret_cast<char*>(p) - offsetof(weapon_recorder, default_point));
  }
  int count(std::int32_t code) const {
    int n = 0;
    for (std::int32_t c : codes) n += c == code ? 1 : 0;
    return n;
  }

  // Units are held by pointer because their connect points are handed out by address: the list may
  // grow, but a unit must not move.
  static std::vector<std::unique_ptr<weapon_recorder>>& all() {
    static std::vector<std::unique_ptr<weapon_recorder>> units;
    return units;
  }
  // Destroyed units stay in the list, so they are skipped here; a chunk created again under the
  // same name is found instead of its predecessor. A unit has an empty name until msg_chunk_load.
  static weapon_recorder* named(const std::string& name) {
    for (auto& u : all())
      if (u->name == name && !u->destroyed) return u.get();
    return nullptr;
  }

  // Identify is answered before anything is recorded, so it never shows up in codes. Codes the
  // switch does nothing with are still recorded, and count can find them.
  static std::int32_t default_handler(connect_point* point, command* cmd) {
    weapon_recorder* self = of_default(point);
    const std::int32_t code = command_int(cmd, 0);
    if (code == msg_identify) {
      report_identify(command_ptr<char>(cmd, 1), "test", "weapon recorder", nullptr);
      return 0;
    }
    self->codes.push_back(code);
    switch (code) {
      case msg_generate_at: self->shot_times.push_back(static_cast<float>(vesk_test::fake_now)); break;
      case msg_set_start_vector: self->start_vectors.push_back(*command_ptr<vector>(cmd, 1)); break;
      case msg_switch_on: self->switched_on = 1; break;
      case msg_switch_off: self->switched_on = 0; break;
      case msg_command_line: {
        auto* line = command_ptr<command_line>(cmd, 1);
        // The text is copied by its length, so the line outlasts the command.
        self->lines.emplace_back(line->text, line->length);
        break;
      }
      default: break;
    }
    return 0;
  }

  // Create is the one case that makes a unit, so it leaves point alone and returns the new
  // chunk_point in slot 1. The cases using of_chunk need that point back.
  static std::int32_t chunk(connect_point* point, command* cmd) {
    switch (command_int(cmd, 0)) {
      case msg_identify:
        report_identify(command_ptr<char>(cmd, 1), "test", "weapon recorder", nullptr);
        return 0;
      case msg_chunk_create: {
        all().push_back(std::make_unique<weapon_recorder>());
        weapon_recorder* u = all().back().get();
        u->chunk_point.init(&weapon_recorder::chunk);
        u->default_point.init(&weapon_recorder::default_handler);
        command_set_ptr(cmd, 1, &u->chunk_point);
        return 0;
      }
      case msg_chunk_load: {
        weapon_recorder* u = of_chunk(point);
        auto* context = command_ptr<active_chunk_context>(cmd, 1);
        u->name = context->name;
        for (int i = 0; i < 3; ++i) u->position[i] = context->position[i];
        return 0;
      }
      case msg_chunk_link:
        // The caller's point is joined to default_point, not chunk_point, so what it sends lands
        // in default_handler.
        command_ptr<connect_point>(cmd, 1)->connect(&of_chunk(point)->default_point);
        return 0;
      case msg_chunk_position: {
        weapon_recorder* u = of_chunk(point);
        for (int i = 0; i < 3; ++i) command_set_float(cmd, 1 + i, u->position[i]);
        command_set_ptr(cmd, 4, nullptr);
        return 0;
      }
      case msg_chunk_deliver:
        return of_chunk(point)->default_point.call(command_ptr<command>(cmd, 1));
      case msg_chunk_release:
        return 0;
      // The unit is only unhooked and marked, not freed, so a test can still read its records
      // afterwards.
      case msg_chunk_destroy: {
        weapon_recorder* u = of_chunk(point);
        u->default_point.disconnect_all();
        u->chunk_point.disconnect_all();
        u->destroyed = 1;
        return 0;
      }
      default:
        return 0;
    }
  }
};

inline std::string placed_section(int id, const std::string& name, int row, float x, float y, float z) {
  char position[96];
  // For nail_side_1 this gives "-3,0,10".
  std::snprintf(position, sizeof position, "%g,%g,%g", x, y, z);
  return "\r\n[chunk]\r\nid=" + std::to_string(id) + "\r\ntype=active\r\nname=" + name +
         "\r\nroomchunkid=0\r\nposition=" + position +
         "\r\nboundary=-1.0,-1.0,-1.0,1.0,1.0,1.0\r\nradius=-1.0\r\nactivetypeid=" + std::to_string(row) +
         "\r\ntype=0\r\nparameterline=0\r\n";
}

// The chunks of "hero_more.vesk", with one of them left out when `missing`
// names it.
inline std::string hero_more(const std::string& missing = "") {
  struct row {
    const char* name;
    float x, y, z;
  };
  const row rows[] = {
      {"nail_side_1", -3, 0, 10},      {"nail_side_2", 3, 0, 10},         {"nail_basic", 0, 0, 0},
      {"flame_standby", 0, 1, 20},     {"flame_attack", 0, 2, 30},        {"flame_basic", 0, 0, 0},
      {"flame_standby_basic", 0, 0, 5}, {"flame_attack_basic", 0, 0, 6},  {"rocket_shoot", 0, 0, 40},
      {"rocket_muzzle", 0, 0, 50},     {"rocket_basic", 0, 0, 20},        {"rocket_shoot_basic", 0, 0, 25},
      {"dark_shoot", 0, 0, 60},        {"dark_basic", 0, 0, 30},          {"dark_shoot_basic", 0, 0, 33},
  };
  std::vector<std::string> chunks;
  // Only written chunks use up an id: without nail_side_2, nail_side_1 is 1 and nail_basic is 2.
  // An empty or unknown name leaves out nothing, giving ids 1 to 15.
  int id = 1;
  for (const row& r : rows) {
    if (missing == r.name) continue;
    chunks.push_back(placed_section(id++, r.name, generator_row, r.x, r.y, r.z));
  }
  return text_file(chunks);
}

class FunctionsFixture : public PlayerFixture {
 protected:
  room* level = nullptr;
  void write_files() override { vesk_test::write_file(folder + "hero_more.vesk", hero_more()); }
  void SetUp() override {
    weapon_recorder::all().clear();
    PlayerFixture::SetUp();
    // The handler must be in place before a chunk of this row is created.
    active_type_chunk_handler[generator_row] = &weapon_recorder::chunk;
    level = build_room();
    for (const char* line : {"set normal step_speed 300", "set normal strafe_speed 200", "set normal maximum_speed 400",
                             "set normal jump_height 100", "set normal jump_trust 50",
                             "set normal step_speed_up_time 0.1", "set normal step_slow_down_time 0.1",
                             "set normal strafe_speed_up_time 0.1", "set normal strafe_slow_down_time 0.1",
                             "set normal fall_hurt_speed 1000", "set normal fall_hurt_first 5",
                             "set normal fall_hurt_ratio 100", "set fly step_speed 500", "normal"})
      tell(line);
    // The place refers to the room, so build_room has to come first.
    const place at{vector{0.0f, 60.0f, 0.0f}, level};
    p().body.set_position(&at);
    tell("set start");
  }
  void TearDown() override {
    // The base fixture goes first, so the recorders' points still exist while it tears down.
    PlayerFixture::TearDown();
    weapon_recorder::all().clear();
  }
  // Ticks until the fade-in is done and the body walks.
  void until_walking() {
    // The wait is bounded at 200 runs of 20, and takes no time if the body already walks. The
    // assertion leaves only this helper; the calling test goes on.
    for (int i = 0; i < 200 && p().functions.mode != player_mode::walk; ++i) run_for(20);
    ASSERT_EQ(p().functions.mode, player_mode::walk);
  }
  static weapon_recorder& gen(const char* name) {
    weapon_recorder* u = weapon_recorder::named(name);
    EXPECT_NE(u, nullptr) << name;
    return *u;
  }
  static float now() { return event_control.event_time; }
  static float height() { return p().body.mover.at.position.y; }
};

}  // namespace player_test
