// Sixteen creatures, four of each type, in a walled arena with the stand-in
// player for 10 minutes of game time: the stand-in reports its place all
// the time and moves every few seconds, the creatures are drawn now and
// then, half of them die after five minutes, and the scene is dropped at
// the end. Run under AddressSanitizer (the pools poisoned) it shows that no
// creature, probe or link outlives its end.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "enemy_support.h"

using namespace enemy_test;

namespace {

class enemy_soak_test : public enemy_fixture {};

TEST_F(enemy_soak_test, sixteen_creatures_for_ten_minutes_and_nothing_left_behind) {
  const char* const types[4] = {"lanternhead", "longtail", "longtailson", "szunyog"};
  std::vector<placed_enemy> enemies;
  for (int i = 0; i < 16; ++i) {
    const float a = 0.3926991f * static_cast<float>(i);
    enemies.push_back({types[i % 4], vector{1200.0f * std::cos(a), 100.0f, 1200.0f * std::sin(a)}});
  }
  const float w = 2500.0f;
  std::vector<std::string> walls = {
      box_object(10, "north", vector{-w, 0.0f, w}, vector{w, 600.0f, w + 100.0f}),
      box_object(11, "south", vector{-w, 0.0f, -w - 100.0f}, vector{w, 600.0f, -w}),
      box_object(12, "east", vector{w, 0.0f, -w}, vector{w + 100.0f, 600.0f, w}),
      box_object(13, "west", vector{-w - 100.0f, 0.0f, -w}, vector{-w, 600.0f, w}),
  };
  load_arena(arena_level(enemies, walls));
  ASSERT_EQ(enemy_creatures_alive, 16);
  add_player(vector{0.0f, 100.0f, 0.0f});
  player->reporting = 1;

  int dead = 0;
  for (int frame = 1; frame <= 12000; ++frame) {
    run_for(50);
    event_control.event_time = event_control.target_time;
    if (frame % 100 == 0) draw();  // seen for a second in every five
    if (frame % 80 == 0) {
      // Somewhere else on a circle around the middle.
      const float a = 0.7f * static_cast<float>(frame / 80);
      const place at{vector{900.0f * std::cos(a), 100.0f, 900.0f * std::sin(a)}, room_a()};
      player->move_to(&at);
    }
    if (frame == 6000)
      for (int i = 0; i < 16; i += 2) {
        auto* c = creature("enemy" + std::to_string(i));
        ASSERT_NE(c, nullptr);
        c->body.hurt(1, 2000.0f);
        ++dead;
      }
  }
  int dead_seen = 0;
  for (int i = 0; i < 16; ++i) {
    auto* c = creature("enemy" + std::to_string(i));
    ASSERT_NE(c, nullptr);
    const std::int32_t dead_state = (i % 4 == 2) ? longtailson_dead_state : lantern_dead_state;
    dead_seen += c->brain.brain_state == dead_state;
  }
  EXPECT_EQ(dead_seen, dead);
  EXPECT_GT(player->hurts.size(), 0u) << "some creature reached the stand-in";
  EXPECT_EQ(enemy_creatures_alive, 16) << "the dead stay in the world";
  scene_device.drop_scene();
  EXPECT_EQ(enemy_creatures_alive, 0);
}

}  // namespace
