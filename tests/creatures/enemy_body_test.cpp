// The creatures' bodies in the arena: hurts through the sphere sensor that
// take a creature to its death (a table of the four types), the element's
// end that ends the creature, the steps of an unseen and of a drawn
// creature, and a probe that meets a wall.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include "enemy_support.h"
#include "render/scene/piece.h"

using namespace enemy_test;

namespace {

// A shot's hurt sensor: it is "hurt" and tells the sensor that senses it
// its hurt lines, as a generated piece does.
struct shot {
  simple_mover mover;
  sensor hurt;
  connect_point* sensing = nullptr;

  void start(const place* at) {
    mover.owner = owner_callback{this, &shot::quiet};
    mover.init();
    mover.set_refresh_time(50.0f);
    hurt.init();
    hurt.owner = owner_callback{this, &shot::contact};
    hurt.connect_operator(&mover.operator_point);
    std::int32_t category = 0, mask = 0;
    sensor_select_category_and_mask(&category, &mask, 4);
    hurt.set_category(category);
    hurt.set_am(static_cast<std::uint32_t>(mask));
    hurt.set_sphere(30.0f);
    mover.set_position(at);
  }
  void stop() {
    hurt.release();
    mover.release();
  }
  void give(const std::string& text) {
    command_line line;
    line.construct();
    for (std::size_t at = 0; at < text.size();) {
      const std::size_t end = std::min(text.find(' ', at), text.size());
      line.add(text.substr(at, end - at).c_str());
      at = end + 1;
    }
    command cmd[2] = {command_word(std::int32_t{msg_command_line}), command_word(&line)};
    sensing->call(cmd);
  }
  static std::int32_t quiet(void*, command* cmd) {
    if (command_int(cmd, 0) == msg_identify) report_identify(command_ptr<char>(cmd, 1), "test", "shot", "");
    return 0;
  }
  static std::int32_t contact(void* self, command* cmd) {
    auto* s = static_cast<shot*>(self);
    if (command_int(cmd, 0) == msg_contact_begin) s->sensing = command_ptr<connect_point>(cmd, 1);
    if (command_int(cmd, 0) == msg_contact_end) s->sensing = nullptr;
    return 0;
  }
};

// A second peer of the element's enemy point: what the element tells it.
struct listener {
  connect_point point;
  std::vector<std::int32_t> heard;
  static std::int32_t handler(connect_point* p, command* cmd) {
    auto* l = unit_of<listener>(p, offsetof(listener, point));
    if (command_int(cmd, 0) != msg_identify) l->heard.push_back(command_int(cmd, 0));
    return 0;
  }
};

struct death_case {
  const char* type;
  float energy;
  const char* death_motion;  // the motion after death
  std::int32_t stop_frame;   // its stop mark (-1: no new mark)
  std::int32_t dead_state;
};

class enemy_death_test : public enemy_fixture, public ::testing::WithParamInterface<death_case> {};

TEST_P(enemy_death_test, hurts_through_the_sensor_that_total_its_energy_kill_it_and_its_element_ends_it) {
  const death_case& d = GetParam();
  load_arena(arena_level({{d.type, vector{0.0f, 100.0f, 0.0f}}}));
  auto* c = creature("enemy0");
  ASSERT_NE(c, nullptr);
  EXPECT_EQ(enemy_creatures_alive, 1);
  EXPECT_FLOAT_EQ(c->body.energy, d.energy);
  run_for(100);
  event_control.event_time = event_control.target_time;
  c->body.set_hurt_sphere_on(1);

  shot s;
  place at{};
  c->body.mover.get_place(&at);
  s.start(&at);
  run_for(100);
  event_control.event_time = event_control.target_time;
  ASSERT_NE(s.sensing, nullptr) << "the creature's sphere sensor senses the shot";

  char line[64];
  std::snprintf(line, sizeof line, "hurt simple %g", static_cast<double>(d.energy / 4.0f));
  for (int i = 0; i < 3; ++i) {
    s.give(line);
    EXPECT_NE(c->brain.brain_state, d.dead_state);
  }
  EXPECT_FLOAT_EQ(c->body.energy, d.energy / 4.0f);
  EXPECT_EQ(c->body.hurt_on, 1u);
  // A probe in flight when it dies ends with it.
  place ahead = at;
  ahead.position.z += 500.0f;
  c->body.create_satellite(0, &at, &ahead, 10.0f, 50.0f);
  ASSERT_TRUE(c->body.satellite_point.is_connected());
  s.give(line);
  EXPECT_EQ(c->brain.brain_state, d.dead_state);
  EXPECT_FLOAT_EQ(c->body.energy, 0.0f);
  EXPECT_EQ(c->body.hurt_on, 0u) << "the hurt sphere goes off";
  EXPECT_FALSE(c->body.hurt_sensor.active);
  EXPECT_STREQ(c->body.show.animation().motion_name, d.death_motion);
  if (d.stop_frame >= 0) {
    EXPECT_EQ(c->body.show.mark_on, 1u);
    EXPECT_EQ(c->body.show.mark_frame, d.stop_frame);
  }
  EXPECT_EQ(c->body.keep_up, 1u) << "it falls upright";
  EXPECT_FLOAT_EQ(c->body.gravity_factor, 1.0f);
  EXPECT_FLOAT_EQ(c->body.wanted_speed.z, 0.0f);
  EXPECT_FALSE(c->body.satellite_point.is_connected()) << "its probe is gone";

  // Dead: more hurts, steps and reports change nothing.
  const std::size_t seen = changes.size();
  s.give(line);
  run_for(2000);
  EXPECT_EQ(c->brain.brain_state, d.dead_state);
  EXPECT_EQ(changes.size(), seen);

  // The element's end: 527, and the creature is gone with its sensors.
  listener l;
  l.point.init(&listener::handler);
  auto* element = unit<enemy_element>("enemy0");
  element->enemy_point.connect(&l.point);
  command_line terminate;
  terminate.construct();
  terminate.add("terminate");
  command cmd[2] = {command_word(std::int32_t{msg_command_line}), command_word(&terminate)};
  element->head.default_point.call(cmd);
  EXPECT_EQ(l.heard, std::vector<std::int32_t>{msg_enemy_527});
  EXPECT_EQ(enemy_creatures_alive, 0);
  EXPECT_EQ(unit<enemy_element>("enemy0"), nullptr);
  EXPECT_FALSE(s.hurt.contact.effect_point.is_connected()) << "no sensor of the creature senses the shot";
  s.stop();
}

INSTANTIATE_TEST_SUITE_P(types, enemy_death_test,
                         ::testing::Values(death_case{"lanternhead", 20.0f, "keres", -1, lantern_dead_state},
                                           death_case{"longtail", 20.0f, "leesik", 8, lantern_dead_state},
                                           death_case{"szunyog", 20.0f, "leesik", 8, lantern_dead_state},
                                           death_case{"longtailson", 100.0f, "elesik", 9, longtailson_dead_state}),
                         [](const ::testing::TestParamInfo<death_case>& info) { return std::string(info.param.type); });

class enemy_body_test : public enemy_fixture {
 protected:
  // Frames of 50 ms that end 25 ms after the creature's steps; the steps
  // seen (a change of the brain clock), in ms after the setup.
  std::vector<float> steps;
  float t = 0.0f;
  void frames(lantern_family* c, float until, bool drawn) {
    while (t < until) {
      const float clock = c->brain.brain_clock;
      run_for(50);
      t += 50.0f;
      if (drawn) draw();
      if (c->brain.brain_clock != clock) steps.push_back(t - 25.0f);
    }
  }
};

TEST_F(enemy_body_test, an_unseen_creature_steps_every_500_ms_and_a_drawn_one_every_50_ms) {
  load_arena(arena_level({{"lanternhead", vector{100.0f, 100.0f, 400.0f}}}));
  auto* c = creature("enemy0");
  ASSERT_NE(c, nullptr);
  run_for(25);
  t = 25.0f;
  frames(c, 2125.0f, false);
  EXPECT_FLOAT_EQ(c->body.mover.refresh_time, 500.0f);
  // The first drawn frame brings the interval back to 50 ms at once; the
  // step already queued comes 500 ms after the one before it.
  frames(c, 2175.0f, true);
  EXPECT_FLOAT_EQ(c->body.mover.refresh_time, 50.0f);
  EXPECT_FLOAT_EQ(c->visible_time, 1000.0f);
  frames(c, 3125.0f, true);
  // A second after the last drawing it counts as unseen again.
  frames(c, 6000.0f, false);
  std::vector<float> expected = {50, 100, 600, 1100, 1600, 2100};
  for (float s = 2600; s <= 4200; s += 50) expected.push_back(s);
  for (float s = 4700; s < 6000; s += 500) expected.push_back(s);
  EXPECT_EQ(steps, expected);
}

TEST_F(enemy_body_test, a_probe_that_meets_a_wall_turns_the_longtailson_aside_for_1500_ms) {
  load_arena(arena_level({{"longtailson", vector{0.0f, 100.0f, 0.0f}}},
                         {box_object(10, "wall", vector{-600.0f, 0.0f, 250.0f}, vector{600.0f, 400.0f, 300.0f})}));
  auto* c = creature<longtailson_family>("enemy0");
  ASSERT_NE(c, nullptr);
  const float t0 = changes.front().time;
  for (int i = 0; i < 140; ++i) run_for(50);
  // As the clear probe's trace up to 24 (3600); the hit comes during the
  // probe's flight and turns 1500 ms from the clock of 3600 (4050): 27 at
  // the step of 5100, 7 at 5600.
  const auto trace = trace_of(c);
  ASSERT_GE(trace.size(), 8u);
  const std::vector<std::int32_t> states = {1, 3, 27, 7, 24, 2, 27, 7};
  for (std::size_t i = 0; i < states.size(); ++i) EXPECT_EQ(trace[i].first, states[i]) << i;
  EXPECT_NEAR(trace[4].second - t0, 3600.0f, 0.5f);
  EXPECT_GT(trace[5].second - t0, 3600.0f);
  EXPECT_LT(trace[5].second - t0, 3650.0f);
  EXPECT_NEAR(trace[6].second - t0, 5100.0f, 0.5f);
  EXPECT_NEAR(trace[7].second - t0, 5600.0f, 0.5f);
  // The first turn leans to side 0: a yaw of 50 to 70 degrees, to +x.
  const vector& f = c->body.body.axis_z;
  const float yaw = std::atan2(f.x, f.z) * 57.29578f;
  EXPECT_GE(yaw, 50.0f);
  EXPECT_LE(yaw, 70.0f);
}

}  // namespace

namespace {

TEST_F(enemy_body_test, a_drawn_longtail_turns_its_propeller_by_half_a_degree_per_millisecond) {
  load_arena(arena_level(
      {{"longtail", vector{100.0f, 100.0f, 400.0f}}, {"lanternhead", vector{300.0f, 100.0f, 400.0f}}}));
  auto* c = creature("enemy0");
  auto* lantern = creature("enemy1");
  ASSERT_NE(c, nullptr);
  const float start = c->brain.propeller_angle;
  EXPECT_GE(start, 0.0f);
  EXPECT_LT(start, 360.0f);
  for (int i = 0; i < 10; ++i) {
    run_for(50);
    draw();
  }
  EXPECT_FLOAT_EQ(c->brain.propeller_angle, start + 0.5f * c->brain.brain_clock);
  // The pieces as the last drawing placed them: the propeller's axes turned
  // about the root's x axis by the angle.
  const auto turn_of = [](lantern_family* k) {
    animation_types& model = k->body.show.animation();
    const piece* root = nullptr;
    const piece* propeller = nullptr;
    for (std::int32_t i = 0; i < model.bone_count; ++i) {
      if (std::strcmp(model.bone_table[i].bone_id, "root") == 0) root = model.bone_table[i].shape;
      if (std::strcmp(model.bone_table[i].bone_id, "propeller") == 0) propeller = model.bone_table[i].shape;
    }
    vector y{};
    if (root != nullptr && propeller != nullptr) placement::rotate_to_local(&y, &propeller->place.axis_y, &root->place);
    return y;
  };
  const float a = c->brain.propeller_angle * 0.017453292f;
  const vector y = turn_of(c);
  EXPECT_NEAR(y.y, std::cos(a), 1e-3f);
  EXPECT_NEAR(y.z, std::sin(a), 1e-3f);
  // The lanternhead has no propeller.
  EXPECT_NEAR(turn_of(lantern).y, 1.0f, 1e-4f);
}

}  // namespace

namespace {

// The longtailson strikes a player nearer than three body radii (180) and
// probes at that distance or more.
TEST_F(enemy_body_test, the_longtailson_strikes_only_within_three_radii) {
  for (const float d : {179.0f, 180.0f}) {
    SCOPED_TRACE(d);
    load_arena(arena_level({{"longtailson", vector{0.0f, 100.0f, 0.0f}}}));
    auto* c = creature<longtailson_family>("enemy0");
    ASSERT_NE(c, nullptr);
    run_for(25);
    if (!player) add_player(vector{0.0f, 100.0f, -1900.0f});
    for (float t = 25.0f; t < 1125.0f; t += 50.0f) {
      run_for(50);
      event_control.event_time = event_control.target_time;
      if (t + 50.0f == 625.0f) {
        // It waits in state 7 (from 600), standing: the stand-in arrives
        // straight ahead and reports at its tick.
        ASSERT_EQ(c->brain.brain_state, 7);
        place at{};
        c->body.mover.get_place(&at);
        at.position.z += d;
        player->move_to(&at);
        player->reporting = 1;
      }
      if (t + 50.0f == 675.0f) {
        ASSERT_EQ(c->brain.brain_state, 26);
        player->reporting = 0;
      }
    }
    // The step of 1100 decided.
    if (d < 180.0f) {
      EXPECT_EQ(c->brain.brain_state, 2);
      EXPECT_EQ(c->brain.turn_next, 1);
      EXPECT_EQ(c->body.hurt_on, 1u);
      EXPECT_STREQ(c->body.show.animation().motion_name, "tamad");
    } else {
      EXPECT_EQ(c->brain.brain_state, 24);
      EXPECT_EQ(c->body.hurt_on, 0u);
    }
    scene_device.drop_scene();
  }
}

}  // namespace
