// The animation elements in a level: the two-room level of the world
// element tests with an "animation" element loading the demo's walker or
// crane from game/, one "bone" element per bone (each showing a small
// box), and a stand-in owner that places an animation instance whenever
// room A is drawn.
#pragma once

#include <sys/stat.h>

#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "creatures/animation/animation_types.h"
#include "creatures/animation/animation_units.h"
#include "creatures/creatures_register.h"
#include "elements/world/world_test_support.h"
#include "tests/elements/world/box_chunk.h"

namespace creature_test {

using namespace world_test;

inline const std::vector<std::string> walker_bones = {"hips",   "spine",  "head",  "arm_l", "arm_r",
                                                      "leg_l",  "foot_l", "leg_r", "foot_r"};

// A dynamic object2 chunk of no room: a cube of side 2 h around the origin
// with the level's first texture, tinted by its ambient colour ("r,g,b").
inline std::string box_chunk(int id, const std::string& name, float h, const std::string& rgb) {
  const float v[8][3] = {{-h, -h, -h}, {h, -h, -h}, {h, h, -h}, {-h, h, -h},
                         {-h, -h, h},  {h, -h, h},  {h, h, h},  {-h, h, h}};
  const int faces[6][4] = {{0, 1, 2, 3}, {4, 7, 6, 5}, {0, 4, 5, 1}, {3, 2, 6, 7}, {0, 3, 7, 4}, {1, 5, 6, 2}};
  return box_object_chunk(id, name, -1, "0.0,0.0,0.0", v, faces, rgb, 0);
}

inline lines bone_lines(const std::string& bone, const std::string& object = "limb") {
  return {{"id", bone}, {"animation", ""}, {"parent_bone", ""}, {"object", object}, {"mozdithatosag", "1.0"}};
}

inline lines animation_lines(const std::string& file, const std::string& bones1, const std::string& bones2 = "",
                             const std::string& bones3 = "") {
  return {{"filenev", file}, {"follow", ""}, {"projection_point", ""},
          {"bones1", bones1}, {"bones2", bones2}, {"bones3", bones3}};
}

// The level with the walker's animation element "walker_anim" (chunk 60),
// its bone elements "bone_<name>" (from 61), the box "limb" (59) and the
// chunks given.
inline std::string walker_level(const std::vector<std::string>& more = {}, int bound = 9) {
  std::vector<std::string> chunks{box_chunk(59, "limb", 2.5f, "1.0,1.0,0.3")};
  std::string first, rest;
  for (int i = 0; i < static_cast<int>(walker_bones.size()); ++i) {
    chunks.push_back(active_section(61 + i, "bone_" + walker_bones[i], "bone", bone_lines(walker_bones[i])));
    if (i >= bound) continue;
    (i < 4 ? first : rest) += "bone_" + walker_bones[i] + " ";
  }
  chunks.push_back(active_section(60, "walker_anim", "animation", animation_lines("walker", first, "", rest)));
  for (const std::string& m : more) chunks.push_back(m);
  return level_text(chunks);
}

class creature_fixture : public world_fixture {
 protected:
  std::unique_ptr<animation_types> instance;
  contain_mover stand_in;
  bool standing = false;
  int visible_calls = 0;
  placement orientation{};
  place where{};

  void SetUp() override {
    world_fixture::SetUp();
    creatures_register();
    // The animation files, below game/ of the working folder.
    mkdir("game", 0755);
    for (const char* name : {"walker", "crane"})
      vesk_test::write_file(std::string("game/") + name + ".anim",
                            vesk_test::read_file(std::string(VESK_DEMO_FOLDER) + "/game/" + name + ".anim"));
    placement::identity(&orientation);
  }

  void TearDown() override {
    if (standing) stand_in.release();
    instance.reset();
    world_fixture::TearDown();
    EXPECT_EQ(animation_units.first_model, nullptr) << "the animation elements deleted their models";
  }

  // The instance, loaded from the chunk of that name in level.vesk.
  animation_types* load_instance(const std::string& chunk = "walker_anim") {
    instance = std::make_unique<animation_types>();
    instance->load(("level.vesk/" + chunk).c_str());
    return instance.get();
  }

  static std::int32_t stand_in_owner(void* self, command* cmd) {
    auto* f = static_cast<creature_fixture*>(self);
    if (command_int(cmd, 0) == msg_room_visible && f->instance) {
      ++f->visible_calls;
      f->instance->place_pieces(&f->orientation, &f->where);
    }
    return 0;
  }

  // The instance is placed at `at` in room A whenever room A is drawn.
  void stand_at(vector at) {
    where = place{at, room_a()};
    stand_in.owner = owner_callback{this, &creature_fixture::stand_in_owner};
    stand_in.init();
    stand_in.set_group_0();
    stand_in.set_radius(80.0f);
    stand_in.set_static_place(&where);
    standing = true;
  }
};

// The text and code line of a fatal end, for the death tests' patterns.
inline void print_fatal_end(const char*, const char* text) {
  std::string flat(text);
  for (char& c : flat)
    if (c == '\n') c = ' ';
  std::fprintf(stderr, "END[%s] CODE[%s]\n", flat.c_str(), report_code_line);
}

}  // namespace creature_test

// The statement ends the program with exit code 1 and a report that
// matches the pattern.
#define EXPECT_FATAL_MATCH(pattern, ...)                                                                     \
  EXPECT_EXIT(([&] {                                                                                          \
                fatal_final_clean_hook = creature_test::print_fatal_end;                                     \
                __VA_ARGS__;                                                                                  \
              }()),                                                                                           \
              ::testing::ExitedWithCode(1), pattern)
