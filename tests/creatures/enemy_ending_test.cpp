// Creatures ended inside their own handlers: the level's logic terminates
// a creature's element while the creature is answering one of its actor's
// notices (its step inside its mover's tick, its death inside a hurt that a
// touching sensor gives it, its probe's contact and end, its room being
// drawn, the player's place report inside the information sensor's walk).
// The creature and its element go back to the pool (poisoned under the
// sanitizers) and nothing reads them afterwards; the walk that was under
// way goes on to the creatures after it.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "enemy_support.h"

using namespace enemy_test;

namespace {

// Between a creature and its actor: the creature's own handler runs, then,
// for the chosen notice, the creature's element is terminated (as a logic
// element that a creature's contact drives would do).
struct ending_owner {
  static inline std::int32_t ending_code = 0;
  static inline owner_handler creature_handler = nullptr;
  static inline std::vector<enemy_element*> elements;       // by creature, in the order of `creatures`
  static inline std::vector<const void*> creatures;
  static inline std::vector<int> heard;                     // notices of ending_code heard, by creature
  static inline const void* ended = nullptr;
  static inline float ended_at = -1.0f;
  static inline std::vector<float> heard_last;              // game time of each creature's last such notice

  static void reset() {
    creature_handler = nullptr;
    elements.clear();
    creatures.clear();
    heard.clear();
    heard_last.clear();
    ended = nullptr;
    ended_at = -1.0f;
  }
  static std::int32_t handler(void* self, command* cmd) {
    const std::int32_t code = command_int(cmd, 0);
    const std::int32_t answer = creature_handler(self, cmd);
    if (code != ending_code) return answer;
    std::size_t i = 0;
    while (i < creatures.size() && creatures[i] != self) ++i;
    if (i == creatures.size()) return answer;
    ++heard[i];
    heard_last[i] = game_time_now();
    if (ended == nullptr) {
      ended = self;
      ended_at = game_time_now();
      command_line line;
      line.construct();
      line.add("terminate");
      command terminate[2] = {command_word(std::int32_t{msg_command_line}), command_word(&line)};
      elements[i]->head.default_point.call(terminate);
    }
    return answer;
  }
};

// A shot whose hurt sensor gives its line to a sensor the moment that
// sensor starts to sense it, inside the sensor service's contact walk.
struct deadly_shot {
  simple_mover mover;
  sensor hurt;

  void start(const place* at) {
    mover.owner = owner_callback{this, &deadly_shot::quiet};
    mover.init();
    mover.set_refresh_time(50.0f);
    hurt.init();
    hurt.owner = owner_callback{this, &deadly_shot::contact};
    hurt.connect_operator(&mover.operator_point);
    std::int32_t category = 0, mask = 0;
    sensor_select_category_and_mask(&category, &mask, 4);  // "hurt"
    hurt.set_category(category);
    hurt.set_am(static_cast<std::uint32_t>(mask));
    hurt.set_sphere(30.0f);
    mover.set_position(at);
  }
  void stop() {
    hurt.release();
    mover.release();
  }
  static std::int32_t quiet(void*, command* cmd) {
    if (command_int(cmd, 0) == msg_identify) report_identify(command_ptr<char>(cmd, 1), "test", "shot", "");
    return 0;
  }
  static std::int32_t contact(void*, command* cmd) {
    if (command_int(cmd, 0) == msg_identify) {
      report_identify(command_ptr<char>(cmd, 1), "test", "shot", "");
      return 0;
    }
    if (command_int(cmd, 0) != msg_contact_begin) return 0;
    command_line line;
    line.construct();
    line.add("hurt");
    line.add("die");
    command give[2] = {command_word(std::int32_t{msg_command_line}), command_word(&line)};
    command_ptr<connect_point>(cmd, 1)->call(give);
    return 0;
  }
};

struct ending_case {
  const char* name;
  const char* type;
  std::int32_t code;
  int creatures;  // 2: the second one must still hear the walk's notice
};

class enemy_ending_test : public enemy_fixture, public ::testing::WithParamInterface<ending_case> {
 protected:
  void TearDown() override {
    ending_owner::reset();
    enemy_fixture::TearDown();
  }
};

TEST_P(enemy_ending_test, the_creature_and_its_element_go_and_the_rest_goes_on) {
  const ending_case& e = GetParam();
  std::vector<placed_enemy> placed;
  for (int i = 0; i < e.creatures; ++i) placed.push_back({e.type, vector{100.0f + 150.0f * i, 100.0f, 400.0f}});
  load_arena(arena_level(placed));
  ending_owner::reset();
  ending_owner::ending_code = 0;  // nothing ends before the creatures stand
  std::vector<lantern_family*> bodies;
  for (int i = 0; i < e.creatures; ++i) {
    const std::string name = "enemy" + std::to_string(i);
    // The actor leads both families' units: only the body is read here.
    auto* c = creature(name);
    ASSERT_NE(c, nullptr);
    bodies.push_back(c);
    ending_owner::creature_handler = c->body.owner.handler;
    c->body.owner.handler = &ending_owner::handler;
    ending_owner::creatures.push_back(c);
    ending_owner::elements.push_back(unit<enemy_element>(name));
    ending_owner::heard.push_back(0);
    ending_owner::heard_last.push_back(-1.0f);
  }
  ASSERT_EQ(enemy_creatures_alive, e.creatures);
  run_for(200);
  event_control.event_time = event_control.target_time;

  deadly_shot shot;
  bool shooting = false;
  lantern_family* first = bodies[0];
  place at{};
  first->body.mover.get_place(&at);
  ending_owner::ending_code = e.code;
  switch (e.code) {
    case msg_energy_exhausted:
      shot.start(&at);
      shooting = true;
      break;
    case msg_generator_gone: {
      place below = at;
      below.position.y -= 500.0f;
      first->body.create_satellite(0, &at, &below, 5.0f, 50.0f);
      break;
    }
    case msg_generation_step: {
      place above = at;
      above.position.y += 20.0f;
      first->body.create_satellite(0, &at, &above, 5.0f, 50.0f);
      break;
    }
    case msg_player_place:
      add_player(vector{175.0f, 100.0f, 600.0f});
      player->reporting = 1;
      break;
    default:
      break;
  }
  for (int frame = 0; frame < 200 && ending_owner::ended == nullptr; ++frame) {
    run_for(25);
    if (e.code == msg_show_484) draw();
  }
  ASSERT_NE(ending_owner::ended, nullptr) << "the notice came";
  EXPECT_EQ(enemy_creatures_alive, e.creatures - 1);
  std::size_t gone = 0;
  while (ending_owner::creatures[gone] != ending_owner::ended) ++gone;
  EXPECT_EQ(unit<enemy_element>("enemy" + std::to_string(gone)), nullptr) << "its element is gone";
  EXPECT_EQ(ending_owner::heard[gone], 1);
  if (e.creatures == 2) {
    // The other creature heard the same walk's report after the first left it.
    EXPECT_FLOAT_EQ(ending_owner::heard_last[1 - gone], ending_owner::ended_at);
  }
  // Time goes on without it: its mover, its probe and its show are gone.
  for (int frame = 0; frame < 40; ++frame) {
    run_for(50);
    draw();
  }
  EXPECT_EQ(enemy_creatures_alive, e.creatures - 1);
  EXPECT_EQ(ending_owner::heard[gone], 1) << "an ended creature hears nothing more";
  if (shooting) shot.stop();
}

INSTANTIATE_TEST_SUITE_P(
    notices, enemy_ending_test,
    ::testing::Values(ending_case{"step", "lanternhead", msg_actor_step, 1},
                      ending_case{"step_of_a_walker", "longtailson", msg_actor_step, 1},
                      ending_case{"death_by_a_touching_shot", "longtail", msg_energy_exhausted, 1},
                      ending_case{"probe_contact", "lanternhead", msg_generator_gone, 1},
                      ending_case{"probe_end", "longtailson", msg_generation_step, 1},
                      ending_case{"drawn", "szunyog", msg_show_484, 1},
                      ending_case{"player_place", "lanternhead", msg_player_place, 2}),
    [](const ::testing::TestParamInfo<ending_case>& info) { return std::string(info.param.name); });

}  // namespace
