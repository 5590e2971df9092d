// Creatures in a level: an arena (one room with a wide floor, no walls
// unless a test adds some) whose enemy chunks make the creatures, small
// models of the four types written here (bones "root" and "propeller",
// every motion the brains play), the random generator started again from
// its seeds, a recorder of the brains' state changes, and a scripted
// stand-in player: a ticking body with the player's information sensor
// (it reports a scripted place to the creatures that sense it) and a target
// sensor that senses "enemy_weapon" and records the hurts it is given.
#pragma once

#include <sys/stat.h>

#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "animation_test_support.h"
#include "creature_scene_support.h"
#include "core/random.h"
#include "creatures/creatures_register.h"
#include "creatures/enemies/enemy_element.h"
#include "creatures/enemies/enemy_types.h"
#include "physics/sensor.h"
#include "physics/sensor_selectors.h"
#include "physics/simple_mover.h"
#include "elements/world/world_test_support.h"
#include "tests/elements/world/box_chunk.h"

namespace enemy_test {

using namespace world_test;

// The motions of the four models; 25 keyframes each (the longtail's
// attack runs to frame 22).
inline const std::vector<std::string> motions = {"keres", "lebeg", "alap", "tamadpp", "leesik",
                                                 "jaras01", "tamad", "elesik"};
constexpr int keyframes = 25;

inline std::string enemy_model(const std::string& name) {
  animation_test::anim_builder b;
  b.model(name);
  b.bone("root", "", true);
  b.bone("propeller", "root", false);
  for (std::size_t m = 0; m < motions.size(); ++m) {
    b.motion(motions[m], m + 1 < motions.size(), keyframes);
    for (int k = 0; k < keyframes; ++k) {
      b.keyframe(k + 1 < keyframes);
      b.positions(2);
    }
  }
  return b.bytes;
}

// {project file, animation chunk, model file} of each type's model.
struct model_file {
  const char* project;
  const char* chunk;
  const char* file;
};
inline const model_file model_files[] = {
    {"lanternhead.vesk", "animation_lanternhead", "lanternhead"},
    {"longtail.vesk", "anim-longtail", "longtail"},
    {"longtailson.vesk", "animation_longtailson", "longtailson"},
    {"ballootbiter.vesk", "anim-ballootbiter", "ballootbiter"},
};

inline lines enemy_lines(const std::string& type) {
  return {{"select", type},         {"parameter1", "a"}, {"parameter2", "b"},
          {"parameter3", "c"},      {"parameter4", "d"}, {"parameter5", "e"}};
}

// A static object2 chunk of room 2: the box lo..hi (faces outward).
inline std::string box_object(int id, const std::string& name, vector lo, vector hi) {
  const float v[8][3] = {{lo.x, lo.y, lo.z}, {hi.x, lo.y, lo.z}, {hi.x, hi.y, lo.z}, {lo.x, hi.y, lo.z},
                         {lo.x, lo.y, hi.z}, {hi.x, lo.y, hi.z}, {hi.x, hi.y, hi.z}, {lo.x, hi.y, hi.z}};
  const int faces[6][4] = {{0, 3, 2, 1}, {4, 5, 6, 7}, {0, 1, 5, 4}, {3, 7, 6, 2}, {0, 4, 7, 3}, {1, 2, 6, 5}};
  // Flag 1: a static piece of its room, which the room excluder collides.
  return box_object_chunk(id, name, 2, "0.0,0.0,0.0", v, faces, "1.0,1.0,1.0", 1);
}

// One creature of the arena.
struct placed_enemy {
  std::string type;
  vector at;
};

// The arena: textures, the room "arena" (chunk 2), its floor (top at y = 0)
// and the boxes given, and one enemy chunk per creature ("enemy0", ...,
// from chunk 100), all listed in the scene.
inline std::string arena_level(const std::vector<placed_enemy>& enemies, const std::vector<std::string>& boxes = {}) {
  const std::string scene = read_text(here / ".." / ".." / "render" / "scene" / "data" / "Vesk_scene");
  std::string s = scene.substr(0, scene.find("\r\n[chunk]\r\nid=2\r\n"));
  s += "\r\n[chunk]\r\nid=2\r\ntype=room\r\nname=arena\r\n";
  s += box_object(5, "floor", vector{-6000.0f, -50.0f, -6000.0f}, vector{6000.0f, 0.0f, 6000.0f});
  std::string objects = "objectnumber=" + std::to_string(1 + boxes.size()) + "\r\nobjectchunkidlist=5\r\n";
  for (std::size_t i = 0; i < boxes.size(); ++i) {
    s += boxes[i];
    objects += "objectchunkidlist=" + std::to_string(10 + i) + "\r\n";
  }
  std::string actives = "activenumber=" + std::to_string(enemies.size()) + "\r\n";
  for (std::size_t i = 0; i < enemies.size(); ++i) {
    const vector& p = enemies[i].at;
    char position[96];
    std::snprintf(position, sizeof position, "%f,%f,%f", p.x, p.y, p.z);
    s += active_section(100 + static_cast<int>(i), "enemy" + std::to_string(i), "enemy", enemy_lines(enemies[i].type),
                        room_a_id, position);
    actives += "activechunkidlist=" + std::to_string(100 + i) + "\r\n";
  }
  s += "\r\n[chunk]\r\nid=8\r\ntype=scene\r\nname=Vesk_scene\r\nroomnumber=1\r\nroomchunkidlist=2\r\n"
       "roomwindownumber=0\r\n" + objects + "lightnumber=0\r\n" + actives;
  return s;
}

// A state change seen by the recorder.
struct state_change {
  const void* creature;
  std::int32_t state;
  float time;  // game time since the start (the event clock is shifted back now and then)
};
inline float game_time_now() {
  return timed_control.total_game_time - (event_control.target_time - event_control.event_time);
}
inline std::vector<state_change> changes;
inline void record_change(const void* creature, std::int32_t state) {
  changes.push_back(state_change{creature, state, game_time_now()});
}

// The stand-in player.
struct stand_in_player {
  simple_mover mover;
  sensor info;    // "player_info", radius 2000: the place reports
  sensor target;  // senses "enemy_weapon": the creatures' hurt spheres
  std::uint32_t reporting = 0;
  std::vector<std::string> hurts;  // the text commands given to the target
  std::vector<float> hurt_times;
  std::int32_t reports = 0;

  void start(const place* at, float target_radius) {
    mover.owner = owner_callback{this, &stand_in_player::mover_owner};
    mover.init();
    mover.set_refresh_time(50.0f);
    for (sensor* s : {&info, &target}) {
      s->init();
      s->owner = owner_callback{this, s == &info ? &stand_in_player::info_owner : &stand_in_player::target_owner};
      s->connect_operator(&mover.operator_point);
    }
    std::int32_t category = 0, mask = 0;
    sensor_select_category_and_mask(&category, &mask, 10);
    info.set_category(category);
    info.set_am(static_cast<std::uint32_t>(mask));
    info.set_sphere(2000.0f);
    sensor_select_category_and_mask(&category, &mask, 9);
    target.set_category(category);
    target.set_senses(static_cast<std::uint32_t>(mask));
    target.set_sphere(target_radius);
    mover.set_position(at);
  }
  void stop() {
    target.release();
    info.release();
    mover.release();
  }
  vector position() const {
    vector p{};
    mover.get_position(&p);
    return p;
  }
  void move_to(const place* at) {
    mover.disable();
    mover.set_position(at);
  }
  // The report the player's information sensor sends to one creature.
  void report_to(connect_point* sensing) {
    place where{};
    mover.get_place(&where);
    vector speed{};
    placement body;
    placement::identity(&body);
    command report[4] = {command_word(std::int32_t{msg_player_place}), command_word(&where), command_word(&speed),
                         command_word(&body)};
    ++reports;
    sensing->call(report);
  }
  static std::int32_t mover_owner(void*, command* cmd) {
    if (command_int(cmd, 0) == msg_identify) report_identify(command_ptr<char>(cmd, 1), "test", "stand-in", "");
    return 0;
  }
  // At a contact's start to the sensing sensor, at each step to every one.
  static std::int32_t info_owner(void* self, command* cmd) {
    auto* p = static_cast<stand_in_player*>(self);
    switch (command_int(cmd, 0)) {
      case msg_identify:
        report_identify(command_ptr<char>(cmd, 1), "test", "stand-in", "");
        return 0;
      case msg_contact_begin:
        if (p->reporting) p->report_to(command_ptr<connect_point>(cmd, 1));
        return 0;
      case msg_contact_step:
        if (p->reporting) {
          place where{};
          p->mover.get_place(&where);
          vector speed{};
          placement body;
          placement::identity(&body);
          command report[4] = {command_word(std::int32_t{msg_player_place}), command_word(&where),
                               command_word(&speed), command_word(&body)};
          ++p->reports;
          p->info.contact.effect_point.send(report);
        }
        return 0;
      default:
        return 0;
    }
  }
  static std::int32_t target_owner(void* self, command* cmd) {
    auto* p = static_cast<stand_in_player*>(self);
    switch (command_int(cmd, 0)) {
      case msg_identify:
        report_identify(command_ptr<char>(cmd, 1), "test", "stand-in target", "");
        return 0;
      case msg_command_line:
        p->hurts.emplace_back(command_ptr<command_line>(cmd, 1)->get_text());
        p->hurt_times.push_back(game_time_now());
        return 0;
      default:
        return 0;
    }
  }
};

class enemy_fixture : public world_fixture {
 protected:
  std::unique_ptr<stand_in_player> player;

  void SetUp() override {
    world_fixture::SetUp();
    creatures_register();
    mkdir("game", 0755);
    for (const model_file& m : model_files) {
      vesk_test::write_file(std::string("game/") + m.file + ".anim", enemy_model(m.file));
      // Chunk 0 is the texture of the bones' boxes, chunk 1 a room that no
      // scene lists (the elements' room is none).
      const std::string scene = read_text(here / ".." / ".." / "render" / "scene" / "data" / "Vesk_scene");
      const std::string texture = scene.substr(0, scene.find("\r\n[chunk]\r\nid=1\r\n"));
      put_file(m.project, texture + "\r\n[chunk]\r\nid=1\r\ntype=room\r\nname=nowhere\r\n" +
                              active_section(2, m.chunk, "animation", creature_animation_lines(m.file), 1) +
                              creature_test::box_chunk(3, "limb", 5.0f, "1.0,0.5,0.2") +
                              active_section(4, "bone_root", "bone", creature_test::bone_lines("root"), 1) +
                              active_section(5, "bone_propeller", "bone", creature_test::bone_lines("propeller"), 1));
    }
    global_random.init(1802, 9373);
    changes.clear();
    enemy_brain_watch = &record_change;
  }
  void TearDown() override {
    enemy_brain_watch = nullptr;
    if (player) player->stop();
    player.reset();
    world_fixture::TearDown();
    EXPECT_EQ(animation_units.first_model, nullptr) << "the animation elements deleted their models";
  }
  static lines creature_animation_lines(const std::string& file) {
    return {{"filenev", file}, {"follow", ""}, {"projection_point", ""},
            {"bones1", "bone_root bone_propeller"}, {"bones2", ""}, {"bones3", ""}};
  }

  // The arena as the scene in force (the fixture's own load expects its
  // two rooms).
  void load_arena(const std::string& text) {
    put_file("level.vesk", text);
    scene_device.set_scene("level.vesk");
    // What a goto does after loading: the room excluders take their rooms'
    // pieces.
    command_line on;
    on.construct();
    on.add("on");
    command detect[2] = {command_word(std::int32_t{msg_detect}), command_word(&on)};
    scene_device.room_point.send(detect);
  }

  void add_player(vector at, float target_radius = 100.0f) {
    player = std::make_unique<stand_in_player>();
    const place where{at, room_a()};
    player->start(&where, target_radius);
  }

  // The creature that the enemy chunk of that name made.
  template <class Creature = lantern_family>
  static Creature* creature(const std::string& name) {
    auto* element = unit<enemy_element>(name);
    if (element == nullptr || !element->enemy_point.is_connected()) return nullptr;
    // One peer: a direct link, the peer's address + 2.
    auto* peer = reinterpret_cast<connect_point*>(element->enemy_point.link - 2);
    return unit_of<Creature>(peer, offsetof(Creature, enemy_point));
  }

  // The states one creature went through, from `since` on: {state, time}.
  static std::vector<std::pair<std::int32_t, float>> trace_of(const void* c, float since = 0.0f) {
    std::vector<std::pair<std::int32_t, float>> out;
    for (const state_change& s : changes)
      if (s.creature == c && s.time >= since) out.emplace_back(s.state, s.time);
    return out;
  }
};

}  // namespace enemy_test
