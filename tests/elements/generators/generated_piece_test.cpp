// Generated pieces on the two-room level: a piece's flight and end with its
// next generator, the life states, the placing start, the draws of a launch
// in their order, the fades, zoom, spin and facing of its object, its hurt
// sensor, a wall hit, its end inside its own handlers, and its refusals.
#include <cmath>
#include <cstring>

#include "../../core/report_capture.h"
#include "tests/elements/generators/generator_test_support.h"

using namespace generator_test;

namespace {

float distance(const vector& a, const vector& b) {
  const vector d{a.x - b.x, a.y - b.y, a.z - b.z};
  return std::sqrt(d.x * d.x + d.y * d.y + d.z * d.z);
}

float length(const vector& v) { return std::sqrt(v.x * v.x + v.y * v.y + v.z * v.z); }

class piece_test : public piece_fixture {};

TEST_F(piece_test, a_piece_flies_its_life_starts_its_next_generator_once_and_gives_its_block_back) {
  next_record recorder;
  recorder.init();
  info.set_object("box_b", 0);
  start_at(100.0f, 50.0f, 60.0f);
  info.set_start_speed(10.0f * 0.001f, 0.0f);
  info.set_working_time(1000.0f, 0.0f);
  info.next_point.connect(&recorder.point);
  info.life_flags |= generating_life::next_set;

  generated_piece* p = make();
  EXPECT_EQ(p->state, piece_state::flight) << "no start spread: launched inside set";
  EXPECT_EQ(p->moving, 1u);
  EXPECT_EQ(live_units(), units_at_start + 1);
  for (int i = 0; i < 13; ++i) {
    run_drawn(1, 100);
    if (i == 5) {
      EXPECT_EQ(p->state, piece_state::flight);
    }
  }

  ASSERT_EQ(recorder.codes, (std::vector<std::int32_t>{msg_generate_at}));
  const float age = 1100.0f;  // the first tick after the life of 1000 ms
  const vector start{100.0f, 50.0f, 60.0f};
  EXPECT_NEAR(distance(recorder.places[0].position, start), 0.01f * age, 0.01f);
  EXPECT_EQ(recorder.places[0].in_room, room_a());
  EXPECT_NEAR(length(recorder.directions[0]), 0.01f, 1e-6f) << "the speed goes on as the direction";
  EXPECT_TRUE(pieces_of(&pieces).empty());
  EXPECT_EQ(live_units(), units_at_start) << "the pool block is back";
  element_unlink_point(&recorder.point);
}

// finish_piece by code: the state it leaves and its answer.
TEST_F(piece_test, finish_piece_by_code) {
  start_at(100.0f, 50.0f, 60.0f);
  info.set_working_time(5000.0f, 0.0f);
  struct row {
    std::uint32_t code, state, finished, answer;
  } rows[] = {{1, 1, 0, 1}, {2, 2, 0, 1}, {3, 3, 0, 1}, {4, 5, 1, 0}, {5, 5, 1, 0}, {6, 6, 0, 1}, {99, 99, 0, 1}};
  for (const row& r : rows) {
    SCOPED_TRACE(r.code);
    generated_piece* p = make();
    EXPECT_EQ(p->finish_piece(r.code), r.answer);
    EXPECT_EQ(p->state, r.state);
    EXPECT_EQ(p->finished, r.finished);
  }
  run_for(200);
  EXPECT_EQ(pieces_of(&pieces).size(), 4u) << "the two ended pieces and the hit one went at their next tick";
}

// check_life by state: a hit ends at the next check, a flight ends after
// its life, a finished piece answers 0, the others 1.
TEST_F(piece_test, check_life_by_state) {
  next_record recorder;
  recorder.init();
  start_at(100.0f, 50.0f, 60.0f);
  info.set_working_time(50.0f, 0.0f);
  info.next_point.connect(&recorder.point);
  info.life_flags |= generating_life::next_set;
  generated_piece* p = make();
  struct row {
    std::uint32_t state, answer, state_after;
  } rows[] = {{0, 1, 0}, {1, 1, 1}, {4, 1, 4}, {3, 0, 5}, {5, 0, 5}};
  for (const row& r : rows) {
    SCOPED_TRACE(r.state);
    p->state = r.state;
    EXPECT_EQ(p->check_life(), r.answer);
    EXPECT_EQ(p->state, r.state_after);
  }
  EXPECT_EQ(recorder.codes.size(), 1u) << "the hit ended with the next generator";
  p->state = piece_state::flight;
  p->finished = 0;
  EXPECT_EQ(p->check_life(), 1u) << "age 0 is within the life";
  // A step event past the life ends the piece; its tick destroys it.
  run_for(60);
  command step[1] = {command_word(std::int32_t{msg_generation_step})};
  pieces.send(step);
  EXPECT_EQ(pieces_of(&pieces).size(), 1u) << "not destroyed at the step event";
  run_for(100);
  EXPECT_TRUE(pieces_of(&pieces).empty());
  element_unlink_point(&recorder.point);
}

TEST_F(piece_test, a_clock_shift_keeps_the_age) {
  start_at(100.0f, 50.0f, 60.0f);
  generated_piece* p = make();
  const float born = p->birth_time;
  command shift[2] = {command_word(std::int32_t{msg_clock_shifted}), command_word(250.0f)};
  p->point.call(shift);
  EXPECT_EQ(p->birth_time, born + 250.0f);
}

TEST_F(piece_test, a_life_of_zero_ends_inside_set_and_starts_the_next_generators_from_the_start_place) {
  next_record recorder;
  recorder.init();
  info.set_object("box_b", 0);
  start_at(100.0f, 50.0f, 60.0f);
  info.set_working_time(0.0f, 0.0f);
  info.next_point.connect(&recorder.point);
  info.life_flags |= generating_life::next_set;
  generated_piece* p = make();
  EXPECT_EQ(p->state, piece_state::finished);
  ASSERT_EQ(recorder.places.size(), 1u);
  EXPECT_EQ(recorder.places[0].position.z, 60.0f);
  run_drawn(1, 100);
  EXPECT_TRUE(pieces_of(&pieces).empty());
  element_unlink_point(&recorder.point);
}

// With a start radius the piece covers the radius in one tick of 10 ms, is
// not drawn meanwhile, and is launched from there 10 ms after it was made.
TEST_F(piece_test, the_placing_start_moves_to_the_start_sphere_in_one_short_tick) {
  start_at(100.0f, 50.0f, 60.0f);
  info.set_start_surface("5");
  info.set_working_time(5000.0f, 0.0f);
  info.set_hurt(2.0f, 3, 1, "hurt 1");
  generated_piece* p = make();
  EXPECT_EQ(p->state, piece_state::placing);
  EXPECT_EQ(p->moving, 0u);
  EXPECT_EQ(p->hurt_sensor.active, 0u) << "sensors off while placing";
  run_for(5);
  EXPECT_EQ(p->state, piece_state::placed) << "the tick at once";
  run_for(5);
  EXPECT_EQ(p->state, piece_state::flight) << "10 ms later";
  EXPECT_EQ(p->moving, 1u);
  EXPECT_EQ(p->hurt_sensor.active, 1u);
  vector at;
  p->mover.get_position(&at);
  EXPECT_NEAR(distance(at, vector{100.0f, 50.0f, 60.0f}), 5.0f, 1e-3f);
  EXPECT_EQ(p->mover.refresh_time, 100.0f);
}

// The draws of one piece in their order: object variant, light chance and
// variant, the placing direction and radius, then the launch's direction and
// speed. Replayed on a generator started alike.
TEST_F(piece_test, the_random_draws_of_a_piece_come_in_their_order) {
  start_at(100.0f, 50.0f, 60.0f);
  info.set_object("shard", 2);
  info.set_light("lamp", 0, 3);
  info.set_start_surface("4");
  info.start_radius_range = 3.0f;
  info.set_start_speed(0.02f, 0.5f);
  info.set_working_time(5000.0f, 250.0f);
  random_generator replay = global_random;
  auto direction = [&replay]() {
    vector d{float(replay.integer(256) - 128), float(replay.integer(256) - 128), float(replay.integer(256) - 128)};
    vector::normalise(&d, &d);
    return d;
  };
  const std::int32_t variant = replay.integer(2);
  const std::int32_t light = replay.integer(3);
  const vector place_direction = direction();
  const float radius = 4.0f + float(replay.integer(3));
  (void)variant;
  (void)light;
  const float life = 5000.0f + float(replay.integer(250));
  const vector launch_direction = direction();
  const float speed = 0.02f + 0.001f * float(replay.integer(500));

  generated_piece* p = make();
  EXPECT_EQ(p->has_light, light == 0 ? 1u : 0u);
  EXPECT_EQ(p->life_time, life);
  run_for(10);
  vector at;
  p->mover.get_position(&at);
  const vector expected{100.0f + place_direction.x * radius, 50.0f + place_direction.y * radius,
                        60.0f + place_direction.z * radius};
  EXPECT_NEAR(distance(at, expected), 0.0f, 1e-3f);
  run_for(10);
  ASSERT_EQ(p->state, piece_state::flight);
  vector v;
  p->mover.get_speed(&v);
  EXPECT_NEAR(v.x, launch_direction.x * speed, 1e-6f);
  EXPECT_NEAR(v.y, launch_direction.y * speed, 1e-6f);
  EXPECT_NEAR(v.z, launch_direction.z * speed, 1e-6f);
  EXPECT_EQ(std::memcmp(&replay, &global_random, sizeof replay), 0) << "no draw more, none less";
}

}  // namespace
