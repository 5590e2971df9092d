// Decisions of the brains taken one step at a time on a standing creature:
// the longtailson's sweeps (each turn leans to the side in force, which
// holds for the 2 to 6 turns drawn with it), the lanternhead family's
// approach, which takes the player on only nearer than 15 radii, and the
// states in which the answers to probes and place reports act.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "enemy_support.h"

using namespace enemy_test;

namespace {

class enemy_brain_test : public enemy_fixture {};

TEST_F(enemy_brain_test, the_longtailsons_turns_keep_their_side_for_the_turns_drawn_with_it) {
  load_arena(arena_level({{"longtailson", vector{0.0f, 100.0f, 0.0f}}}));
  auto* c = creature<longtailson_family>("enemy0");
  ASSERT_NE(c, nullptr);
  run_for(100);
  longtailson_brain_record& b = c->brain;
  ASSERT_EQ(b.turns_left, 0);
  ASSERT_EQ(b.turn_side, 0);
  // Probe answers in state 24, hits and clear ways taking turns.
  std::vector<int> run_lengths;  // turns made on each drawn side, from the first draw on
  int expected_left = -1, in_run = 0;
  for (int turn = 0; turn < 60; ++turn) {
    SCOPED_TRACE(turn);
    const bool hit = turn % 3 != 0;
    const std::int32_t side = b.turn_side;
    b.brain_state = 24;
    if (hit)
      on_probe_hit(c);
    else
      on_probe_clear(c);
    ASSERT_EQ(b.brain_state, 2);
    EXPECT_EQ(b.turn_next, 27);
    EXPECT_FLOAT_EQ(b.turn_end - b.turn_start, hit ? 1500.0f : 1000.0f);
    EXPECT_EQ(b.turn_angles.x, 0.0f);
    EXPECT_EQ(b.turn_angles.z, 0.0f);
    const float yaw = b.turn_angles.y;
    EXPECT_EQ(yaw < 0.0f, side == 1) << "the yaw leans to the side in force";
    EXPECT_GE(std::fabs(yaw), hit ? 50.0f : 10.0f);
    EXPECT_LT(std::fabs(yaw), hit ? 70.0f : 30.0f);
    EXPECT_GE(c->body.wanted_speed.z, 0.1f);
    EXPECT_LT(c->body.wanted_speed.z, 0.15f);
    if (turn > 0) ++in_run;
    if (expected_left > 0) --expected_left;
    if (expected_left <= 0) {
      // The side was drawn again with this turn: 2 to 6 turns on it.
      if (turn > 0) run_lengths.push_back(in_run);
      in_run = 0;
      expected_left = b.turns_left;
      EXPECT_GE(b.turns_left, 2);
      EXPECT_LE(b.turns_left, 6);
      EXPECT_TRUE(b.turn_side == 0 || b.turn_side == 1);
    } else {
      EXPECT_EQ(b.turns_left, expected_left) << "one turn fewer on the side";
    }
  }
  ASSERT_GT(run_lengths.size(), 5u);
  bool long_run = false;
  for (int n : run_lengths) {
    EXPECT_GE(n, 2);
    EXPECT_LE(n, 6);
    long_run = long_run || n > 2;
  }
  EXPECT_TRUE(long_run);
}

TEST_F(enemy_brain_test, the_lanternhead_family_takes_the_player_on_only_within_15_radii) {
  struct row {
    const char* type;
    float radii;  // the player's distance, in bottom radii
    std::int32_t next;
  };
  for (const row& r : {row{"lanternhead", 15.0f, 22}, row{"lanternhead", 14.99f, 2}, row{"longtail", 15.0f, 22},
                       row{"longtail", 14.99f, 2}}) {
    SCOPED_TRACE(std::string(r.type) + " at " + std::to_string(r.radii));
    load_arena(arena_level({{r.type, vector{0.0f, 300.0f, 0.0f}}}));
    auto* c = creature("enemy0");
    ASSERT_NE(c, nullptr);
    run_for(100);
    place at{};
    c->body.mover.get_place(&at);
    c->brain.player_position =
        vector{at.position.x + r.radii * c->body.bottom_radius, at.position.y, at.position.z};
    c->brain.brain_state = 15;
    think(c, 0.0f);
    EXPECT_EQ(c->brain.brain_state, r.next);
    if (r.next == 2) {
      EXPECT_EQ(c->brain.turn_next, 16) << "it turns to face the player";
      EXPECT_EQ(c->body.wanted_speed.z, 0.0f) << "and stops";
    }
    scene_device.drop_scene();
  }
}

// The answers to the probes and to the player's place act only in their
// states: probe answers in 20 and 21 (24 for the longtailson), the place in
// 7; anywhere else, the dead state included, they change nothing.
TEST_F(enemy_brain_test, answers_act_only_in_their_states) {
  load_arena(
      arena_level({{"lanternhead", vector{0.0f, 100.0f, 0.0f}}, {"longtailson", vector{400.0f, 100.0f, 0.0f}}}));
  auto* lantern = creature("enemy0");
  auto* walker = creature<longtailson_family>("enemy1");
  ASSERT_NE(lantern, nullptr);
  ASSERT_NE(walker, nullptr);
  run_for(100);
  const place player{vector{100.0f, 50.0f, 300.0f}, room_a()};

  // Each answer in each state; `acts` is the state the brain goes to, or 0
  // when the answer must leave the brain as it was.
  enum answer { hit, clear, place_report };
  auto check = [&](auto* c, std::int32_t state, answer a, std::int32_t acts, std::int32_t turn_next = 0) {
    SCOPED_TRACE("state " + std::to_string(state) + " answer " + std::to_string(static_cast<int>(a)));
    c->brain.brain_state = state;
    c->brain.place_next = 17;
    c->brain.turn_next = -1;
    c->brain.player_position = vector{0.0f, 0.0f, 0.0f};
    if (a == hit) on_probe_hit(c);
    if (a == clear) on_probe_clear(c);
    if (a == place_report) on_player_place(c, &player);
    if (acts == 0) {
      EXPECT_EQ(c->brain.brain_state, state);
      EXPECT_EQ(c->brain.turn_next, -1);
      EXPECT_EQ(c->brain.player_position.z, 0.0f);
      return;
    }
    EXPECT_EQ(c->brain.brain_state, acts);
    if (turn_next != 0) {
      EXPECT_EQ(c->brain.turn_next, turn_next);
    }
    if (a == place_report) {
      EXPECT_EQ(c->brain.player_position.z, 300.0f);
    }
  };
  for (std::int32_t s : {1, 2, 3, 6, 7, 9, 14, 15, 16, 17, 18, 19, 22, lantern_dead_state}) {
    check(lantern, s, hit, 0);
    check(lantern, s, clear, 0);
  }
  for (std::int32_t s : {1, 2, 3, 6, 9, 14, 15, 16, 17, 18, 19, 20, 21, 22, lantern_dead_state})
    check(lantern, s, place_report, 0);
  check(lantern, 7, place_report, 17);
  // A far probe's answers lead to facing the player, a near one's to wandering.
  check(lantern, 20, hit, 2, 9);
  check(lantern, 20, clear, 9);
  check(lantern, 21, hit, 2, 6);
  check(lantern, 21, clear, 6);

  for (std::int32_t s : {1, 2, 3, 7, 9, 14, 16, 17, 18, 19, 21, 23, 26, 27, longtailson_dead_state}) {
    check(walker, s, hit, 0);
    check(walker, s, clear, 0);
  }
  for (std::int32_t s : {1, 2, 3, 24, 26, 27, longtailson_dead_state}) check(walker, s, place_report, 0);
  check(walker, 7, place_report, 17);
  check(walker, 24, hit, 2, 27);
  check(walker, 24, clear, 2, 27);
}

}  // namespace
