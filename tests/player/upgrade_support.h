// Shared set-up of the upgrade tests: the world fixture's two-room level with
// the element type "upgrade" bound, a small "upgrades.vesk" of boxes, lights
// and foot points at known places, a draw event that renders room A at the
// game time, a sensing body that records the commands it is given, and the
// count of live units of the active control.
#pragma once

#include <cstdio>
#include <set>
#include <string>
#include <vector>

#include "core/active_control.h"
#include "player/upgrades/upgrade_element.h"
#include "player/upgrades/upgrade_units.h"
#include "render/scene/piece.h"
#include "render/scene/scene_light.h"
#include "tests/core/report_capture.h"
#include "tests/elements/world/box_chunk.h"
#include "tests/elements/world/unit_support.h"
#include "tests/elements/world/world_test_support.h"

namespace upgrade_test {

using namespace world_test;

// ---- the models ---------------------------------------------------------------------

// A dynamic cube of side 2 h around its base point, of no room.
inline std::string box_chunk(int id, const std::string& name, vector base, float h) {
  const float v[8][3] = {{-h, -h, -h}, {h, -h, -h}, {h, h, -h}, {-h, h, -h},
                         {-h, -h, h},  {h, -h, h},  {h, h, h},  {-h, h, h}};
  const int faces[6][4] = {{0, 1, 2, 3}, {4, 7, 6, 5}, {0, 4, 5, 1}, {3, 2, 6, 7}, {0, 3, 7, 4}, {1, 5, 6, 2}};
  char at[96];
  std::snprintf(at, sizeof at, "%f,%f,%f", base.x, base.y, base.z);
  return box_object_chunk(id, name, -1, at, v, faces, "1.0,1.0,1.0", 0);
}

inline std::string light_at(int id, const std::string& name, vector at, float radius, vector rgb) {
  char text[256];
  std::snprintf(text, sizeof text,
                "\r\n[chunk]\r\nid=%d\r\ntype=light2\r\nname=%s\r\nroomchunkid=-1\r\nposition=%f,%f,%f\r\n"
                "radius=%f\r\nintensity=1.0\r\nr=%f\r\ng=%f\r\nb=%f\r\ntype=0\r\nflags=2\r\n",
                id, name.c_str(), at.x, at.y, at.z, radius, rgb.x, rgb.y, rgb.z);
  return text;
}

// One chunk of the model file: an object cube or a light (radius 0 for a
// foot point).
struct model_chunk {
  std::string name;
  bool light;
  vector at;
  float size;  // cube half side, or light radius
  vector rgb;
};

// The test models. Rocket: ball at (0,20,0) on a foot 4 below the origin,
// posts at (+-6,6,+-6), lights at (+-10,20,0); dark: stuff and cage at
// (0,10,0), light at (0,30,0); flame: nafta and glass at (0,10,0), feet at
// (+-4,2,0); energy: light, ball and glow at (0,12,0), the ring at 0.
inline const std::vector<model_chunk>& model_chunks() {
  static const std::vector<model_chunk> chunks = [] {
    std::vector<model_chunk> c = {
        {"rocket_ball", false, {0, 20, 0}, 4, {}},
        {"rocket_piece1", false, {-6, 6, -6}, 1, {}},
        {"rocket_piece2", false, {6, 6, -6}, 1, {}},
        {"rocket_piece3", false, {6, 6, 6}, 1, {}},
        {"rocket_piece4", false, {-6, 6, 6}, 1, {}},
        {"rocket_light1", true, {-10, 20, 0}, 40, {200, 100, 40}},
        {"rocket_light2", true, {10, 20, 0}, 40, {40, 100, 200}},
        {"rocket_offset", true, {0, -4, 0}, 0, {}},
        {"dark_stuff", false, {0, 10, 0}, 3, {}},
        {"dark_piece", false, {0, 10, 0}, 6, {}},
        {"dark_light", true, {0, 30, 0}, 40, {120, 30, 240}},
        {"dark_offset", true, {0, 0, 0}, 0, {}},
        {"flame_nafta", false, {0, 10, 0}, 3, {}},
        {"flame_glass", false, {0, 10, 0}, 5, {}},
        {"flame_piece1", false, {-4, 2, 0}, 1, {}},
        {"flame_piece2", false, {4, 2, 0}, 1, {}},
        {"flame_offset", true, {0, 0, 0}, 0, {}},
        {"energy_rotator", false, {0, 0, 0}, 7, {}},
    };
    for (const char* kind : {"green", "yellow", "red"}) {
      const std::string k = kind;
      c.push_back({"energy_" + k + "_light", true, {0, 12, 0}, 30, {60, 250, 60}});
      c.push_back({"energy_" + k + "_ball", false, {0, 12, 0}, 2, {}});
      c.push_back({"energy_" + k + "_glow", false, {0, 12, 0}, 5, {}});
      c.push_back({"energy_" + k + "_offset", true, {0, 0, 0}, 0, {}});
    }
    return c;
  }();
  return chunks;
}

// "upgrades.vesk": the models without the chunks of `missing`, and with the
// chunks of `swapped` as the other type (a light for a cube and back).
inline std::string models_text(const std::set<std::string>& missing = {}, const std::set<std::string>& swapped = {}) {
  const std::string scene = read_text(here / ".." / ".." / "render" / "scene" / "data" / "Vesk_scene");
  const std::size_t texture_end = scene.find("[chunk]", scene.find("name=stone_a"));
  std::string s = scene.substr(0, texture_end) + "[chunk]\r\nid=1\r\ntype=room\r\nname=upgrade_room\r\n";
  int id = 2;
  for (const model_chunk& c : model_chunks()) {
    if (missing.count(c.name)) continue;
    const bool light = c.light != (swapped.count(c.name) > 0);
    if (light)
      s += light_at(id++, c.name, c.at, c.light ? c.size : 10.0f, c.rgb);
    else
      s += box_chunk(id++, c.name, c.at, c.light ? 2.0f : c.size);
  }
  return s;
}

// ---- the sensing body -------------------------------------------------------------------

// A body with a sensor that senses upgrades (category 3, bit 0), as the
// player's sphere sensors do, and records the text commands that reach it.
struct sensing_body : sensing_recorder {
  void start(const place& at, float radius = 4.0f) { sensing_recorder::start(at, 3, 1, radius); }
};

// ---- the fixture --------------------------------------------------------------------------

inline lines upgrade_lines(int kind, const std::string& follow = "", const std::string& parameter = "p") {
  return {{"tipus", std::to_string(kind)}, {"paraméter", parameter}, {"follow", follow}};
}

// Where the tests stand their upgrades: in room A, in the camera's view.
inline const vector stand_at{100.0f, 30.0f, 150.0f};
inline std::string at_text(vector v) {
  char text[96];
  std::snprintf(text, sizeof text, "%f,%f,%f", v.x, v.y, v.z);
  return text;
}

class upgrade_fixture : public world_fixture {
 protected:
  timer_user_record drawer;
  // The fixture of the running test: the timer user is a member of a
  // fixture that is not standard-layout, so the handler finds it here.
  static inline upgrade_fixture* drawer_owner = nullptr;
  int drawn = 0;
  int units_at_start = 0;
  std::vector<chunk_connect*> mine;

  static std::int32_t draw_handler(timer_user_record* user, command* cmd) {
    (void)user;
    upgrade_fixture* self = drawer_owner;
    if (command_int(cmd, 0) == msg_tick) {
      self->draw();
      ++self->drawn;
    }
    return 0;
  }

  void SetUp() override {
    world_fixture::SetUp();
    upgrade_register();
    put_file("upgrades.vesk", models_text());
    drawer_owner = this;
    drawer.construct(&upgrade_fixture::draw_handler);
    units_at_start = live_units();
  }
  void TearDown() override {
    release_all();
    drawer.destroy();
    world_fixture::TearDown();
    active_type_set_handler("upgrade", nullptr);
  }

  // The level with the chunks given, loaded as the scene in force.
  void level(const std::vector<std::string>& chunks) { load_level(level_text(chunks)); }

  // Holds the chunk of level.vesk (building its element) until released.
  chunk_connect* take(const std::string& name) {
    auto* c = new chunk_connect;
    c->init();
    std::string full = "level.vesk/" + name;
    std::vector<char> text(full.begin(), full.end());
    text.push_back('\0');
    EXPECT_EQ(c->load(text.data()), 1) << name;
    mine.push_back(c);
    return c;
  }
  void release(chunk_connect* c) {
    std::erase(mine, c);
    c->destroy();
    delete c;
  }
  void release_all() {
    while (!mine.empty()) release(mine.back());
  }

  // The unit that the element of the chunk made, or null.
  static upgrade_head* unit_of_element(const std::string& name) {
    auto* element = unit<upgrade_element>(name);
    if (element == nullptr || !element->upgrade_point.is_connected()) return nullptr;
    return reinterpret_cast<upgrade_head*>(element->upgrade_point.link & ~std::uintptr_t{3});
  }
  template <class Unit>
  static Unit* as(const std::string& name) {
    return reinterpret_cast<Unit*>(unit_of_element(name));
  }

  // One frame after `ms` of game time: room A drawn by an event at that
  // game time, as the camera device draws.
  void frame(std::uint32_t ms) {
    const command tick[1] = {command_word(std::int32_t{msg_tick})};
    event_control.schedule_message(&drawer, timed_control.game_time + static_cast<float>(ms), tick, 1);
    const int before = drawn;
    run_for(ms);
    EXPECT_EQ(drawn, before + 1) << "the draw event ran";
  }
};

// The trail of a report that ends at the chunk of an element.
inline std::string trail(const std::string& name, int id) {
  return "\n\n <-  project file:: chunk(name: level.vesk/" + name + " id: " + std::to_string(id) + ") ";
}

}  // namespace upgrade_test
