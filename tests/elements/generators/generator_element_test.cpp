// The generator element on the two-room level: its 24 parameter lines (the
// accented keys of the level files), a cycle run for a minute of game time,
// its place, the weapon logic's messages from a stand-in weapon step, the
// text commands through the device, a change of level while a room-less
// generator's pieces fly, and the refusals of bad lines.
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <map>
#include <set>

#include "elements/generators/elements_generators.h"
#include "elements/generators/generator_element.h"
#include "elements/generators/player_contract.h"
#include "schedule/timed_control.h"
#include "tests/elements/generators/generator_test_support.h"

using namespace generator_test;

namespace {

const char* const keys[24] = {"ciklusidö",       "müködésidö",       "object",           "transparency",
                              "ambient",         "zoom",             "forgás_sebesség",  "light",
                              "light(szin)",     "inditás_felület",  "inditás_irány",    "inditás_sebesség",
                              "gyorsulás_irány", "gyorsulás_sebesség", "ütközés_fizika", "bántás",
                              "következö",       "sebesség_minimum", "flags",            "follow",
                              "müködés_után",    "müködés_gömb",     "eröhatás",         "hang"};

// All 24 lines: the values given by line number, the others empty ("0" for
// "flags" and "1" for the working time when not given).
lines generator_lines(const std::map<int, std::string>& values, int count = 24) {
  lines out;
  for (int i = 0; i < count; ++i) {
    auto it = values.find(i);
    std::string v = it != values.end() ? it->second : i == 18 ? "0" : i == 1 ? "1" : "";
    out.push_back({i < 24 ? keys[i] : "extra", v});
  }
  return out;
}

// The report of a fatal end on stderr, for the death tests' patterns.
void print_report(const char*, const char* text) {
  std::fprintf(stderr, "REPORT[%s] CODE[%s]\n", text, report_code_line);
}

class element_test : public world_fixture {
 protected:
  int units_at_start = 0;
  std::set<std::int64_t> births;

  void SetUp() override {
    world_fixture::SetUp();
    elements_generators_register();
    global_random = random_generator::static_init();
  }
  void TearDown() override {
    world_fixture::TearDown();
  }
  void level(const std::vector<std::string>& more) {
    std::vector<std::string> all{object_copy(50, "shard0"), object_copy(51, "shard1")};
    all.insert(all.end(), more.begin(), more.end());
    load_level(level_text(all));
    units_at_start = live_units();
  }
  static std::string generator_chunk(int id, const std::string& name, const std::map<int, std::string>& values,
                                     int room_id = room_a_id, int count = 24) {
    return active_section(id, name, "generator", generator_lines(values, count), room_id, "100.0,50.0,60.0");
  }
  generator_element* generator(const std::string& name) {
    hold("level.vesk/" + name);
    return unit<generator_element>(name);
  }
  void run_noting(generator_element* g, int ms) {
    for (int t = 0; t < ms; t += 100) {
      run_for(100);
      for (generated_piece* p : pieces_of(&g->device.pieces_point))
        births.insert(std::llround(double(fake_now) - double(timed_control.game_time - p->birth_time)));
    }
  }
  static void deliver(generator_element* g, command* cmd) { g->head.default_point.call(cmd); }
  static void tell(generator_element* g, const char* text) {
    command_line line;
    line.construct();
    line.add(text);
    command cmd[2] = {command_word(std::int32_t{msg_command_line}), command_word(&line)};
    deliver(g, cmd);
  }
};

// Forty generators of the same chunk run for a minute of game time: every
// delay between two emissions of one generator lies in [2000, 2999] ms, and
// the delays fall evenly into ten bins of 100 whole milliseconds
// (chi-square, 9 degrees of freedom, 1 % point 21.67).
TEST_F(element_test, a_cycle_of_2_1_emits_after_2000_to_2999_ms_for_a_minute) {
  constexpr int count = 40;
  std::vector<std::string> chunks;
  for (int k = 0; k < count; ++k)
    chunks.push_back(generator_chunk(60 + k, "cycler" + std::to_string(k), {{0, "2 1"}, {1, "0.5"}}));
  level(chunks);
  std::vector<generator_element*> all;
  for (int k = 0; k < count; ++k) all.push_back(generator("cycler" + std::to_string(k)));
  generator_element* g = all[0];
  ASSERT_NE(g, nullptr);
  EXPECT_EQ(g->device.on, 1u);
  EXPECT_EQ(g->device.interval_base, 2000.0f);
  EXPECT_EQ(g->device.interval_range, 1000.0f);
  EXPECT_EQ(g->device.info.life, 500.0f);
  std::vector<std::set<std::int64_t>> seen(count);
  for (int t = 0; t < 60000; t += 100) {
    run_for(100);
    for (int k = 0; k < count; ++k)
      for (generated_piece* p : pieces_of(&all[std::size_t(k)]->device.pieces_point))
        seen[std::size_t(k)].insert(std::llround(double(fake_now) - double(timed_control.game_time - p->birth_time)));
  }
  int bins[10] = {};
  int delays = 0;
  for (const auto& births_of_one : seen) {
    ASSERT_GE(births_of_one.size(), 20u);
    std::int64_t last = -1;
    for (std::int64_t b : births_of_one) {
      if (last >= 0) {
        const std::int64_t d = b - last;
        EXPECT_GE(d, 2000);
        EXPECT_LE(d, 2999);
        if (d >= 2000 && d <= 2999) ++bins[(d - 2000) / 100];
        ++delays;
      }
      last = b;
    }
  }
  const double expected = delays / 10.0;
  double chi = 0.0;
  for (int b : bins) chi += (b - expected) * (b - expected) / expected;
  EXPECT_LT(chi, 21.67) << delays << " delays";
}

// Each line's effect on the generating info and the device.
TEST_F(element_test, the_lines_fill_the_generating_info) {
  level({generator_chunk(60, "full",
                         {{0, "0"},
                          {1, "2 0.5"},
                          {2, "shard 2"},
                          {3, "0.2 0.8"},
                          {4, "1 0.5 0.25"},
                          {5, "3"},
                          {6, "90 0 180"},
                          {7, "lamp 0 4"},
                          {8, "0.5 0.5 0.5 1 1 1"},
                          {9, "40 10"},
                          {10, "mover 2.5 abs"},
                          {11, "10 2"},
                          {12, "mover 1"},
                          {13, "1000 500"},
                          {14, "3"},
                          {15, "e 2.5 hurt 10 flame"},
                          {16, "mover 0.5 0.05"},
                          {17, "2 0.5"},
                          {18, "511"},
                          {20, "mover"},
                          {21, "30 7"},
                          {22, "g"},
                          {23, "shot 3 1 0"}})});
  generator_element* g = generator("full");
  ASSERT_NE(g, nullptr);
  const generating_info& i = g->device.info;
  EXPECT_EQ(g->device.on, 1u) << "a cycle of 0 switches on";
  EXPECT_EQ(g->device.interval_base, 0.0f);
  EXPECT_EQ(i.life, 2000.0f);
  EXPECT_EQ(i.life_range, 500.0f);
  EXPECT_STREQ(i.object_name, "shard");
  EXPECT_EQ(i.object_variants, 2);
  EXPECT_EQ(i.transparency_from, 0.8f);
  EXPECT_EQ(i.transparency_to, 0.2f);
  EXPECT_EQ(i.ambient_single, 1u);
  EXPECT_EQ(i.ambient_to.y, 0.5f);
  EXPECT_EQ(i.zoom_from, 1.0f);
  EXPECT_EQ(i.zoom_to, 3.0f);
  EXPECT_FLOAT_EQ(i.rotation_speed.x, 0.09f);
  EXPECT_FLOAT_EQ(i.rotation_speed.z, 0.18f);
  EXPECT_EQ(i.light_chance, 4);
  EXPECT_EQ(i.light_color_single, 0u);
  EXPECT_EQ(i.light_color_from.x, 1.0f);
  EXPECT_EQ(i.light_color_to.x, 0.5f);
  EXPECT_EQ(i.start_radius, 40.0f);
  EXPECT_EQ(i.start_radius_range, 0.0f) << "the first word only";
  EXPECT_EQ(i.start_direction_spread, 2.5f);
  EXPECT_EQ(i.start_direction_relative, 0u) << "a third word other than rel";
  EXPECT_FLOAT_EQ(i.start_speed, 0.01f);
  EXPECT_FLOAT_EQ(i.start_speed_range, 0.002f);
  EXPECT_EQ(i.accelerate_direction_relative, 1u) << "no third word";
  EXPECT_FLOAT_EQ(i.accelerate, 0.001f);
  EXPECT_FLOAT_EQ(i.accelerate_range, 0.0005f);
  EXPECT_EQ(i.mass.mass, 3.0f);
  EXPECT_EQ(i.mass.friction, 0.0f);
  EXPECT_EQ(i.mass.impulse_loss, 1.0f);
  EXPECT_EQ(i.collision_radius, 5.0f) << "the chunk's radius";
  EXPECT_TRUE(i.flags & generating_flag::collision_set);
  EXPECT_STREQ(i.hurt_command, "hurt 10 flame");
  EXPECT_EQ(i.hurt_category, 3);
  EXPECT_EQ(i.hurt_am, 1u << 4);
  EXPECT_EQ(i.hurt_radius, 2.5f);
  EXPECT_EQ(i.next_hurt_factor, 0.5f);
  EXPECT_EQ(i.next_hurt_interval, 50.0f);
  EXPECT_EQ(g->device.step_active, 1u);
  EXPECT_FLOAT_EQ(i.minimum_speed, 0.002f);
  EXPECT_EQ(i.slow_time, 500.0f);
  EXPECT_EQ(i.keep_orientation + i.face_speed + i.add_direction + i.light_same_variant + i.aim_acceleration +
                i.flag_32 + i.turn_on_contact + i.pass_transform,
            8u);
  EXPECT_TRUE(i.life_flags & generating_life::end_on_contact);
  EXPECT_TRUE(i.flags & generating_flag::start_place_set) << "an empty follow line: the chunk's place";
  EXPECT_EQ(i.start_place.in_room, room_a());
  EXPECT_TRUE(i.next_point.is_connected());
  EXPECT_EQ(g->device.working_sphere.visibility_mode, 0u) << "a mode of 7";
  EXPECT_EQ(g->device.working_sphere.zone.radius, 30.0f);
  EXPECT_EQ(i.force_category, 2);
  EXPECT_STREQ(i.sound_name, "shot");
  EXPECT_EQ(i.sound_variants, 3);
  EXPECT_EQ(i.sound_word, 1);
  EXPECT_EQ(i.sound_repeat, 0);
}

TEST_F(element_test, short_lines_change_nothing_and_the_mode_of_the_working_sphere) {
  level({generator_chunk(60, "few", {{4, "1 2"}, {6, "1 2"}, {21, "10"}}),
         generator_chunk(61, "mode1", {{21, "10 1"}}), generator_chunk(62, "mode0", {{21, "10 0"}})});
  generator_element* g = generator("few");
  EXPECT_FALSE(g->device.info.flags & generating_flag::ambient_set);
  EXPECT_FALSE(g->device.info.flags & generating_flag::rotation_set);
  EXPECT_EQ(g->device.working_sphere.visibility_mode, 2u);
  EXPECT_EQ(generator("mode1")->device.working_sphere.visibility_mode, 1u);
  EXPECT_EQ(generator("mode0")->device.working_sphere.visibility_mode, 2u);
}

TEST_F(element_test, its_place_is_the_start_place_or_the_followed_bodys) {
  level({generator_chunk(60, "riding", {{19, "mover"}}), generator_chunk(61, "placed", {})});
  generator_element* riding = generator("riding");
  EXPECT_EQ(chunk_place("riding").position.x, 5.0f) << "the stand-in mover's place";
  const place muzzle{vector{7.0f, 8.0f, 9.0f}, room_a()};
  command start[2] = {command_word(std::int32_t{msg_set_start_place}), command_word(&muzzle)};
  deliver(riding, start);
  EXPECT_EQ(chunk_place("riding").position.z, 9.0f) << "the start place given last";
}

// A stand-in of the player's weapon step: for a single shot the start
// transform, the start vector, the shooter (its own object) and then the
// shot at the muzzle with its direction, in this order; for the continuous
// weapon "switch on" and "switch off".
void weapon_step(generator_element* g, const placement* aim, const vector* offset, const void* shooter,
                 const place& muzzle, const vector& direction) {
  connect_point* to = &g->head.default_point;
  command transform[2] = {command_word(std::int32_t{msg_set_start_transform}), command_word(aim)};
  to->call(transform);
  command start[2] = {command_word(std::int32_t{msg_set_start_vector}), command_word(offset)};
  to->call(start);
  command who[2] = {command_word(std::int32_t{msg_set_shooter}), command_word(shooter)};
  to->call(who);
  command shot[8] = {command_word(std::int32_t{msg_generate_at}), command_word(muzzle.position.x),
                     command_word(muzzle.position.y),             command_word(muzzle.position.z),
                     command_word(muzzle.in_room),                command_word(direction.x),
                     command_word(direction.y),                   command_word(direction.z)};
  to->call(shot);
}
void weapon_switch(generator_element* g, std::uint32_t on) {
  command cmd[1] = {command_word(std::int32_t{on == 1 ? msg_switch_on : msg_switch_off})};
  g->head.default_point.call(cmd);
}

TEST_F(element_test, the_weapon_messages_make_pieces_at_the_muzzle_with_the_aim_given) {
  level({generator_chunk(60, "gun", {{1, "5"}, {11, "100"}, {14, "1"}, {18, "0"}}, unlisted_room_id)});
  generator_element* gun = generator("gun");
  ASSERT_EQ(gun->has_room, 0u);
  // The aim turns the start speed (along the random direction) by the
  // transform: an aim turned a quarter about y.
  placement aim;
  const vector origin{0.0f, 0.0f, 0.0f}, quarter{0.0f, 90.0f, 0.0f};
  placement::set(&aim, &origin, &quarter);
  const vector offset{0.0f, 0.0f, 0.0f};
  int shooter = 0;
  const place muzzle{vector{120.0f, 40.0f, 90.0f}, room_a()};
  const vector direction{0.0f, 0.0f, 1.0f};
  random_generator replay = global_random;
  weapon_step(gun, &aim, &offset, &shooter, muzzle, direction);
  const auto shots = pieces_of(&gun->device.pieces_point);
  ASSERT_EQ(shots.size(), 1u);
  vector at, v;
  shots[0]->mover.get_position(&at);
  shots[0]->mover.get_speed(&v);
  EXPECT_EQ(at.x, 120.0f);
  EXPECT_EQ(at.z, 90.0f);
  vector d{float(replay.integer(256) - 128), float(replay.integer(256) - 128), float(replay.integer(256) - 128)};
  vector::normalise(&d, &d);
  vector expected{d.x * 0.1f, d.y * 0.1f, d.z * 0.1f};
  placement::rotate(&expected, &aim);
  EXPECT_NEAR(v.x, expected.x, 1e-6f);
  EXPECT_NEAR(v.z, expected.z, 1e-6f);
  EXPECT_EQ(shots[0]->collision.group, 3u);
  EXPECT_EQ(shots[0]->collision.group_value, reinterpret_cast<std::uintptr_t>(&shooter));
  EXPECT_EQ(gun->device.on, 0u);

  // The continuous weapon switches on and off; a restart while off makes one
  // piece at once.
  weapon_switch(gun, 1);
  EXPECT_EQ(gun->device.on, 1u);
  weapon_switch(gun, 0);
  EXPECT_EQ(gun->device.on, 0u);
  command restart[1] = {command_word(std::int32_t{msg_restart})};
  deliver(gun, restart);
  EXPECT_EQ(pieces_of(&gun->device.pieces_point).size(), 2u);
  tell(gun, "off");
  tell(gun, "generate");
  EXPECT_EQ(pieces_of(&gun->device.pieces_point).size(), 3u);

  // A start vector places the shot beside the muzzle first (one tick of
  // 10 ms), from where it is launched.
  const vector aside{3.0f, 0.0f, -2.0f};
  const auto before = pieces_of(&gun->device.pieces_point);
  weapon_step(gun, &aim, &aside, &shooter, muzzle, direction);
  generated_piece* beside = nullptr;
  for (generated_piece* p : pieces_of(&gun->device.pieces_point))
    if (std::find(before.begin(), before.end(), p) == before.end()) beside = p;
  ASSERT_NE(beside, nullptr);
  EXPECT_EQ(beside->state, piece_state::placing);
  run_for(10);
  ASSERT_EQ(beside->state, piece_state::flight);
  beside->mover.get_position(&at);
  EXPECT_NEAR(at.x, 123.0f, 1e-3f);
  EXPECT_NEAR(at.y, 40.0f, 1e-3f);
  EXPECT_NEAR(at.z, 88.0f, 1e-3f);
}

// The weapon logic's follow (message 490): the pieces start at the body's
// place whatever start place a shot gives, and the generator answers the
// place where its last piece started. "Disconnect release" ends a room-less
// generator with its pieces and lets the body go.
TEST_F(element_test, a_followed_body_carries_the_pieces_start_and_disconnect_release_ends_the_generator) {
  level({generator_chunk(60, "gun", {{1, "5"}}, unlisted_room_id)});
  hold("level.vesk/mover");
  ASSERT_EQ(movers.size(), 1u);
  test_mover* body = movers[0];
  body->at = place{vector{30.0f, 20.0f, 40.0f}, room_a()};
  generator_element* gun = generator("gun");
  command follow[2] = {command_word(std::int32_t{msg_generator_490}), command_word(&body->operated_point)};
  deliver(gun, follow);
  EXPECT_TRUE(gun->device.info.flags & generating_flag::follow_set);
  const place muzzle{vector{120.0f, 40.0f, 90.0f}, room_a()};
  const auto shoot = [&] {
    command shot[8] = {command_word(std::int32_t{msg_generate_at}), command_word(muzzle.position.x),
                       command_word(muzzle.position.y),             command_word(muzzle.position.z),
                       command_word(muzzle.in_room),                command_word(0.0f),
                       command_word(0.0f),                          command_word(0.0f)};
    deliver(gun, shot);
  };
  std::vector<vector> starts;
  for (const vector& at : {vector{30.0f, 20.0f, 40.0f}, vector{60.0f, 25.0f, 120.0f}}) {
    body->at.position = at;
    const auto before = pieces_of(&gun->device.pieces_point);
    shoot();
    for (generated_piece* p : pieces_of(&gun->device.pieces_point))
      if (std::find(before.begin(), before.end(), p) == before.end()) {
        vector v;
        p->mover.get_position(&v);
        starts.push_back(v);
      }
  }
  ASSERT_EQ(starts.size(), 2u);
  EXPECT_EQ(starts[0].x, 30.0f) << "the body's place, not the muzzle's";
  EXPECT_EQ(starts[1].z, 120.0f) << "wherever the body has gone";
  EXPECT_EQ(chunk_place("gun").position.x, 60.0f) << "where the last piece started";

  const int before_release = live_units();
  command release[1] = {command_word(std::int32_t{msg_disconnect_release})};
  deliver(gun, release);
  EXPECT_EQ(unit<generator_element>("gun"), nullptr);
  EXPECT_EQ(live_units(), before_release - 3) << "the generator and its two pieces";
  EXPECT_FALSE(body->operated_point.is_connected()) << "nothing rides the body any more";
}

// A change of level while a room-less generator's pieces fly: its pieces go,
// the generator stays with nothing of the dropped scene, and the pool is
// back at its start once they are gone.
TEST_F(element_test, a_room_less_generator_survives_a_change_of_level) {
  level({generator_chunk(60, "gun", {{1, "5"}, {11, "10"}, {21, "20"}}, unlisted_room_id)});
  put_file("other.vesk", level_text());
  put_file("third.vesk", level_text());
  generator_element* gun = generator("gun");
  const int with_the_generator = live_units();
  const place muzzle{vector{120.0f, 40.0f, 90.0f}, room_a()};
  const vector direction{0.0f, 0.0f, 1.0f};
  for (int i = 0; i < 3; ++i) {
    command shot[8] = {command_word(std::int32_t{msg_generate_at}), command_word(muzzle.position.x),
                       command_word(muzzle.position.y),             command_word(muzzle.position.z),
                       command_word(muzzle.in_room),                command_word(direction.x),
                       command_word(direction.y),                   command_word(direction.z)};
    deliver(gun, shot);
    run_drawn(1, 100);
  }
  ASSERT_EQ(pieces_of(&gun->device.pieces_point).size(), 3u);
  scene_device.set_scene("other.vesk");
  EXPECT_TRUE(pieces_of(&gun->device.pieces_point).empty());
  EXPECT_EQ(unit<generator_element>("gun"), gun) << "the generator stays";
  EXPECT_EQ(gun->device.info.start_place.in_room, nullptr) << "no room of the dropped scene";
  EXPECT_EQ(live_units(), with_the_generator) << "the new scene's units in place of the old ones'";
  // It still shoots in the new level.
  const place there{vector{100.0f, 50.0f, 60.0f}, room_a()};
  command shot[8] = {command_word(std::int32_t{msg_generate_at}), command_word(there.position.x),
                     command_word(there.position.y),             command_word(there.position.z),
                     command_word(there.in_room),                command_word(0.0f),
                     command_word(0.0f),                         command_word(1.0f)};
  deliver(gun, shot);
  run_drawn(2, 100);
  EXPECT_EQ(pieces_of(&gun->device.pieces_point).size(), 1u);
  // The next change of level takes the pieces away too: the scene device
  // forgets its scene's elements after each change.
  scene_device.set_scene("third.vesk");
  EXPECT_TRUE(pieces_of(&gun->device.pieces_point).empty()) << "pieces left in the rooms of a dropped scene";
  EXPECT_EQ(unit<generator_element>("gun"), gun);
}

// A generator that is its own next-hurt generator: each piece makes the
// next one from inside the step event's walk over the pieces (or its own
// tick), and the pieces end there too; a change of level then ends the
// generator with its pieces.
TEST_F(element_test, a_generator_fed_by_its_own_pieces_runs_and_ends_with_the_level) {
  level({generator_chunk(60, "chain", {{1, "0.1"}, {16, "chain 0.9 0.05"}})});
  put_file("other.vesk", level_text());
  generator_element* g = generator("chain");
  ASSERT_EQ(g->device.step_active, 1u);
  tell(g, "off");
  run_for(100);
  command shot[8] = {command_word(std::int32_t{msg_generate_at}), command_word(100.0f), command_word(50.0f),
                     command_word(60.0f), command_word(room_a()), command_word(0.0f), command_word(0.0f),
                     command_word(0.0f)};
  deliver(g, shot);
  for (int i = 0; i < 20; ++i) {
    run_for(100);
    for (generated_piece* p : pieces_of(&g->device.pieces_point))
      births.insert(std::llround(double(fake_now) - double(timed_control.game_time - p->birth_time)));
    ASSERT_LE(pieces_of(&g->device.pieces_point).size(), 3u);
  }
  EXPECT_GE(births.size(), 15u) << "one piece after another";
  scene_device.set_scene("other.vesk");
  EXPECT_EQ(unit<generator_element>("chain"), nullptr) << "a generator with a room ends with its level";
  run_for(100);
}

// A piece whose end changes the level: its next generator drops the scene
// inside the piece's tick, which ends the piece's own generator (a room's)
// and every piece of it while the piece is still inside its tick.
TEST_F(element_test, a_piece_whose_end_changes_the_level_ends_with_its_generator) {
  level({generator_chunk(60, "g", {{1, "0.2"}})});
  put_file("other.vesk", level_text());
  generator_element* g = generator("g");
  const int with_the_generator = live_units();
  next_record recorder;
  recorder.init();
  recorder.on_generate = [](next_record*) { scene_device.set_scene("other.vesk"); };
  g->device.info.next_point.connect(&recorder.point);
  g->device.info.life_flags |= generating_life::next_set;
  for (int i = 0; i < 3; ++i) tell(g, "generate");
  tell(g, "off");
  ASSERT_EQ(pieces_of(&g->device.pieces_point).size(), 3u);
  ASSERT_EQ(live_units(), with_the_generator + 3);
  for (int i = 0; i < 4 && recorder.places.empty(); ++i) run_for(100);
  ASSERT_EQ(recorder.places.size(), 1u) << "the first end changed the level: the others went with it";
  EXPECT_EQ(unit<generator_element>("g"), nullptr);
  run_for(100);
  EXPECT_FALSE(recorder.point.is_connected());
  EXPECT_LE(live_units(), units_at_start) << "no piece outlives its generator";
}

TEST_F(element_test, bad_lines_end_the_load_with_their_reports) {
  struct row {
    const char* what;
    std::map<int, std::string> values;
    int count;
    const char* pattern;
  } rows[] = {
      {"no working time", {{1, ""}}, 24, "Error code: E4058"},
      {"a collision with two values", {{14, "1 2"}}, 24, "Error code: E4059"},
      {"a hurt line without its radius", {{15, "e"}}, 24, "Error code: E4060"},
      {"a hurt line without its command", {{15, "e 2"}}, 24, "Error code: E4061"},
      {"a hurt line with an unknown selector", {{15, "nosuch 2 hurt"}}, 24, "Error code: E4346"},
      {"a next-hurt line without its factor", {{16, "mover"}}, 24, "Error code: E4062"},
      {"a 25th line", {}, 25, "Error code: E5008"},
      {"a follow line naming no chunk", {{19, "nosuch"}}, 24, "Error code: E4339"},
  };
  int id = 60;
  std::vector<std::string> chunks;
  for (const row& r : rows) {
    ++id;
    chunks.push_back(generator_chunk(id, "bad" + std::to_string(id), r.values, room_a_id, r.count));
  }
  chunks.push_back(generator_chunk(++id, "placeless", {}, room_a_id, 2));
  level(chunks);
  id = 60;
  for (const row& r : rows) {
    SCOPED_TRACE(r.what);
    const std::string name = "level.vesk/bad" + std::to_string(++id);
    EXPECT_EXIT(
        {
          fatal_final_clean_hook = print_report;
          hold(name);
        },
        ::testing::ExitedWithCode(1), r.pattern);
  }
  hold("level.vesk/placeless");
  chunk_connect c;
  c.init();
  char name[] = "level.vesk/placeless";
  ASSERT_EQ(c.load(name), 1);
  command words[4] = {};
  EXPECT_EXIT(
      {
        fatal_final_clean_hook = print_report;
        c.get_position(words);
      },
      ::testing::ExitedWithCode(1), "Error code: E1067");
  generator_element* g = unit<generator_element>("placeless");
  command unknown[1] = {command_word(std::int32_t{msg_tick})};
  EXPECT_EXIT(
      {
        fatal_final_clean_hook = print_report;
        deliver(g, unknown);
      },
      ::testing::ExitedWithCode(1), "Error code: E5096");
  EXPECT_EXIT(
      {
        fatal_final_clean_hook = print_report;
        tell(g, "terminate");
      },
      ::testing::ExitedWithCode(1), "Error code: E4345");
  // What the device passes on from its pieces reaches the element, which
  // knows none of it.
  command mark[1] = {command_word(std::int32_t{msg_frame_mark})};
  EXPECT_EXIT(
      {
        fatal_final_clean_hook = print_report;
        g->device.pieces_point.call(mark);
      },
      ::testing::ExitedWithCode(1), "Error code: E5097");
  c.destroy();
}

TEST(player_contract, read_long_reads_the_next_word_and_answers_0_at_the_end) {
  command_line line;
  line.construct();
  line.add("12 -7 x");
  std::int32_t v = 99;
  EXPECT_EQ(generator_player_services.read_long(&line, &v), 1);
  EXPECT_EQ(v, 12);
  EXPECT_EQ(generator_player_services.read_long(&line, &v), 1);
  EXPECT_EQ(v, -7);
  EXPECT_EQ(generator_player_services.read_long(&line, &v), 1) << "a word, though no number";
  EXPECT_EQ(v, -7);
  EXPECT_EQ(generator_player_services.read_long(&line, &v), 0);
  EXPECT_EQ(v, -7);
}

}  // namespace
