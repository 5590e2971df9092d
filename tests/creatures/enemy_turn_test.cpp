// The brains' timed turn toward a point: from a facing that is already
// turned, the turn ends facing the point (a walker only yaws, a flyer also
// pitches), halfway it is half turned, and a point straight above keeps the
// facing.
#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "creatures/enemies/enemy_brain.h"
#include "enemy_support.h"

using namespace enemy_test;

namespace {

struct turn_case {
  const char* name;
  const char* type;   // lanternhead: keep_up 1, longtail: keep_up 0
  float start_yaw;    // degrees about the world's up, from +z
  float start_pitch;  // degrees down (a flyer keeps it; a walker stays level)
  vector toward;      // the point, from the creature
};

class enemy_turn_test : public enemy_fixture, public ::testing::WithParamInterface<turn_case> {};

vector unit_vector(vector v) {
  const float n = std::sqrt(v.x * v.x + v.y * v.y + v.z * v.z);
  return vector{v.x / n, v.y / n, v.z / n};
}

TEST_P(enemy_turn_test, a_turn_toward_a_point_ends_facing_it) {
  const turn_case& k = GetParam();
  load_arena(arena_level({{k.type, vector{0.0f, 300.0f, 0.0f}}}));
  auto* c = creature("enemy0");
  ASSERT_NE(c, nullptr);
  run_for(100);
  const float a = k.start_yaw / 57.29578f, p = k.start_pitch / 57.29578f;
  const vector forward{std::sin(a) * std::cos(p), -std::sin(p), std::cos(a) * std::cos(p)}, up{0.0f, 1.0f, 0.0f};
  c->body.set_body_axes(&forward, &up);
  const vector from = enemy_brain::body_position(c);
  const vector point{from.x + k.toward.x, from.y + k.toward.y, from.z + k.toward.z};
  const bool flyer = c->body.keep_up == 0;

  enemy_brain::turn_toward(c, &point, 400.0f, 16);
  EXPECT_EQ(c->brain.brain_state, 2);
  const float start = c->brain.brain_clock;
  const vector before = c->body.body.axis_z;
  // Halfway, then past the end: it stops exactly on its angles.
  c->brain.brain_clock = start + 200.0f;
  enemy_brain::turn_step(c);
  const vector half = c->body.body.axis_z;
  c->brain.brain_clock = start + 650.0f;
  enemy_brain::turn_step(c);
  EXPECT_EQ(c->brain.brain_state, 16);

  const vector& z = c->body.body.axis_z;
  if (k.toward.x == 0.0f && k.toward.z == 0.0f) {
    // No looking direction: the facing stays.
    EXPECT_NEAR(z.x, before.x, 1e-5f);
    EXPECT_NEAR(z.y, before.y, 1e-5f);
    EXPECT_NEAR(z.z, before.z, 1e-5f);
    return;
  }
  const vector want = unit_vector(flyer ? k.toward : vector{k.toward.x, 0.0f, k.toward.z});
  EXPECT_NEAR(z.x, want.x, 1e-4f);
  EXPECT_NEAR(z.y, want.y, 1e-4f);
  EXPECT_NEAR(z.z, want.z, 1e-4f);
  if (!flyer) {
    EXPECT_NEAR(c->body.body.axis_y.y, 1.0f, 1e-6f) << "a walker stays upright";
  }
  // Halfway the yaw is half done (measured about the world's up).
  const float yaw_before = std::atan2(before.x, before.z), yaw_half = std::atan2(half.x, half.z),
              yaw_end = std::atan2(z.x, z.z);
  auto wrapped = [](float d) {
    while (d > 3.14159265f) d -= 6.2831853f;
    while (d < -3.14159265f) d += 6.2831853f;
    return d;
  };
  if (!flyer || (std::fabs(k.toward.y) < 1e-3f && k.start_pitch == 0.0f)) {
    EXPECT_NEAR(wrapped(yaw_half - yaw_before), 0.5f * wrapped(yaw_end - yaw_before), 1e-3f);
  }
}

INSTANTIATE_TEST_SUITE_P(
    points, enemy_turn_test,
    ::testing::Values(turn_case{"walker_ahead_right", "lanternhead", 0.0f, 0.0f, {300.0f, 0.0f, 300.0f}},
                      turn_case{"walker_behind_left_from_a_turned_facing", "lanternhead", 120.0f, 0.0f,
                                {-200.0f, 0.0f, -300.0f}},
                      turn_case{"walker_above_ahead_only_yaws", "lanternhead", -45.0f, 0.0f, {100.0f, 250.0f, 400.0f}},
                      turn_case{"walker_straight_above_keeps_its_facing", "lanternhead", 30.0f, 0.0f,
                                {0.0f, 250.0f, 0.0f}},
                      turn_case{"flyer_behind", "longtail", 0.0f, 0.0f, {-50.0f, 0.0f, -400.0f}},
                      turn_case{"flyer_up_and_right", "longtail", 60.0f, 0.0f, {400.0f, 200.0f, 100.0f}},
                      turn_case{"flyer_down_and_behind_from_a_turned_facing", "longtail", -150.0f, 0.0f,
                                {150.0f, -200.0f, 250.0f}},
                      turn_case{"flyer_pitched_down_turns_up_and_left", "longtail", 40.0f, 35.0f,
                                {-300.0f, 150.0f, 100.0f}},
                      turn_case{"flyer_pitched_up_turns_behind", "longtail", -70.0f, -50.0f, {100.0f, -20.0f, -350.0f}},
                      turn_case{"flyer_steeply_down", "longtail", 10.0f, 0.0f, {20.0f, -280.0f, -30.0f}}),
    [](const ::testing::TestParamInfo<turn_case>& info) { return std::string(info.param.name); });

}  // namespace
