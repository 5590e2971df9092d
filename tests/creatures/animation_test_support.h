// Shared set-up of the animation tests: a fresh working folder per test
// (the store reads and writes names relative to it), the store emptied
// afterwards, a builder of ".anim" bytes written here independently of the
// engine's writer (so that damaged and oversized files can be made), and a
// few models built straight in the store.
#pragma once

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "core/placement.h"
#include "creatures/animation/animation_units.h"
#include "tests/test_temp.h"

namespace animation_test {

// ---- bytes of a file ----

struct anim_builder {
  std::string bytes;

  void u32(std::uint32_t v) {
    for (int i = 0; i < 4; ++i) bytes.push_back(static_cast<char>((v >> (8 * i)) & 0xFF));
  }
  void f32(float f) {
    std::uint32_t v;
    std::memcpy(&v, &f, 4);
    u32(v);
  }
  void name(const std::string& s) {
    std::string field = s;
    field.resize(64, '\0');
    bytes += field;
  }
  void place(const placement& p) {
    for (const vector* v : {&p.position, &p.axis_x, &p.axis_y, &p.axis_z}) {
      f32(v->x);
      f32(v->y);
      f32(v->z);
    }
  }
  void model(const std::string& n) {
    u32(animation_model_tag);
    name(n);
    u32(0x1000);
    u32(0x2000);
    u32(0);
  }
  void bone(const std::string& n, const std::string& parent, bool more, float number = 0.0f) {
    u32(animation_bone_tag);
    f32(number);
    name(n);
    name(parent);
    u32(more ? 1 : 0);
  }
  void motion(const std::string& n, bool more, std::uint32_t header = 0) {
    u32(animation_motion_tag);
    name(n);
    u32(header);
    u32(0);
    u32(0x3000);
    u32(more ? 1 : 0);
  }
  void keyframe(bool more) {
    u32(animation_keyframe_tag);
    placement p;
    placement::identity(&p);
    place(p);
    u32(0x4000);
    u32(more ? 1 : 0);
  }
  void bone_position(const placement& p, bool more) {
    u32(animation_bone_position_tag);
    place(p);
    u32(more ? 1 : 0);
  }
  // Every keyframe of every motion with `bones` unit placements.
  void positions(int bones) {
    placement p;
    placement::identity(&p);
    for (int b = 0; b < bones; ++b) bone_position(p, b + 1 < bones);
  }
};

// A model "name" with `bones` bones in one chain (b0 the root) and one
// motion "m" of `keyframes` keyframes.
inline std::string chain_model(const std::string& name, int bones, int keyframes) {
  anim_builder b;
  b.model(name);
  for (int i = 0; i < bones; ++i) b.bone("b" + std::to_string(i), i ? "b" + std::to_string(i - 1) : "", i + 1 < bones);
  b.motion("m", false, static_cast<std::uint32_t>(keyframes));
  for (int k = 0; k < keyframes; ++k) {
    b.keyframe(k + 1 < keyframes);
    b.positions(bones);
  }
  return b.bytes;
}

// ---- the fixture ----

class animation_fixture : public ::testing::Test {
 protected:
  std::string folder;
  std::string previous;

  void SetUp() override {
    char here[4096];
    ASSERT_NE(getcwd(here, sizeof here), nullptr);
    previous = here;
    folder = vesk_test::make_temp_folder("animation");
    ASSERT_EQ(chdir(folder.c_str()), 0);
  }
  void TearDown() override {
    animation_units.matrix_operations_clear_all();
    while (animation_units.first_model != nullptr) animation_units.model_delete(&animation_units.first_model);
    EXPECT_EQ(chdir(previous.c_str()), 0);
    vesk_test::remove_folder(folder);
  }
  static void put(const std::string& name, const std::string& bytes) { vesk_test::write_file(name, bytes); }
  static std::string get(const std::string& name) { return vesk_test::read_file(name); }
};

inline placement at(float x, float y, float z) {
  placement p;
  placement::identity(&p);
  p.position = vector{x, y, z};
  return p;
}

}  // namespace animation_test
