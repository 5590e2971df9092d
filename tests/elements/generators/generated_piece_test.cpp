// Generated pieces on the two-room level: a piece's flight and end with its
// next generator, the life states, the placing start, the draws of a launch
// in their order, the fades, zoom, spin and facing of its object, its hurt
// sensor, a wall hit, its end inside its own handlers, and its refusals.
#include <algorithm>
#include <array>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <set>

#include "../../core/report_capture.h"
#include "render/scene/packed_color.h"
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

// With a start surface the piece is placed on a face of the object that
// looks up, over a point drawn in whole units within its vertex box: on the
// object where it stands, or, with a follow, at the followed place turned
// by the object's axes.
TEST_F(piece_test, a_start_surface_places_the_piece_on_the_objects_face_that_looks_up) {
  info.set_start_surface("box_b");
  ASSERT_EQ(info.start_surface_set, 1u);
  const piece* box = static_cast<const piece*>(info.start_surface_chunk.get_object());
  const vector low = info.start_surface_min, high = info.start_surface_max;
  // The box's one face whose normal points up (its faces look inwards: the
  // floor of the box).
  float up_face_y = 0.0f;
  int up_faces = 0;
  for (std::uint32_t f = 0; f < box->face_count; ++f)
    if (box->normal_of(f)->y > 0.0f) {
      up_face_y = box->point_at(box->faces[f].vertices[0])->y;
      ++up_faces;
    }
  ASSERT_EQ(up_faces, 1);
  const vector followed{50.0f, 20.0f, 80.0f};
  struct row {
    const char* what;
    bool follow;
  } rows[] = {{"on the object", false}, {"at the followed place", true}};
  for (const row& r : rows) {
    SCOPED_TRACE(r.what);
    start_at(100.0f, 50.0f, 60.0f);
    if (r.follow) {
      const place there{followed, room_a()};
      info.follow_mover.set_static_place(&there);
      info.set_follow_flag();
    }
    info.set_working_time(5000.0f, 0.0f);
    for (int k = 0; k < 5; ++k) {
      generated_piece* p = make();
      ASSERT_EQ(p->state, piece_state::placing);
      run_for(10);
      ASSERT_EQ(p->state, piece_state::flight);
      vector at;
      p->mover.get_position(&at);
      const vector base = r.follow ? followed : box->place.position;
      const vector local{at.x - base.x, at.y - base.y, at.z - base.z};
      EXPECT_NEAR(local.y, up_face_y, 1e-3f) << "on the face that looks up";
      EXPECT_GE(local.x, low.x - 1e-3f);
      EXPECT_LT(local.x, high.x);
      EXPECT_GE(local.z, low.z - 1e-3f);
      EXPECT_LT(local.z, high.z);
      EXPECT_NEAR(local.x - low.x, std::round(local.x - low.x), 1e-3f) << "a whole number within the box";
      EXPECT_NEAR(local.z - low.z, std::round(local.z - low.z), 1e-3f);
    }
    pieces.send(std::array<command, 1>{command_word(std::int32_t{msg_generator_gone})}.data());
  }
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

// The place that the chunk "mover" answers, as a piece aiming at it asks.
vector mover_chunk_position() { return chunk_place("mover").position; }

vector unit_of_vector(const vector& v) {
  const float n = length(v);
  return vector{v.x / n, v.y / n, v.z / n};
}

// The draws of a piece that uses every one of them, from the generator's
// fixed start: the numbers below are that start's first eighteen draws with
// the bounds of the pieces' order (object variant 2, light chance 3, sound
// variant 3, the placing direction and radius, the life, the launch's
// direction, the spread's draw below 0 and the speed, then the same for
// the acceleration). A change of that order, or of a bound, moves every
// later number.
TEST_F(piece_test, a_piece_from_the_fixed_start_draws_the_golden_sequence) {
  const std::int32_t golden[18] = {0, 1, 1, 7, 113, 148, 0, 88, 28, 101, 21, 0, 249, 237, 223, 215, 0, 46};
  const vector start{100.0f, 50.0f, 60.0f}, chunk{50.0f, 50.0f, 50.0f};
  const vector target = mover_chunk_position();
  start_at(start.x, start.y, start.z);
  info.set_chunk_position(&chunk);
  info.set_object("shard", 2);
  info.set_light("lamp", 0, 3);
  info.set_sound("shot", 3, 0, 1);
  info.set_start_surface("4");
  info.start_radius_range = 3.0f;
  info.set_working_time(5000.0f, 250.0f);
  info.set_start_speed_direction("mover", 2.0f, 1);
  info.set_start_speed(0.02f, 0.5f);
  info.set_accelerate_direction("mover", 2.0f, 0);
  info.set_accelerate(0.0001f, 0.0005f);
  const auto direction = [&golden](int at) {
    vector d{float(golden[at] - 128), float(golden[at + 1] - 128), float(golden[at + 2] - 128)};
    vector::normalise(&d, &d);
    return d;
  };
  generated_piece* p = make();
  chunk_connect shard;
  shard.init();
  char shard_name[] = "level.vesk/shard0";
  ASSERT_EQ(shard.load(shard_name), 1);
  EXPECT_EQ(p->object.points, static_cast<const piece*>(shard.get_object())->points) << "variant 0";
  shard.destroy();
  EXPECT_EQ(p->has_light, 0u) << "a chance draw of 1";
  EXPECT_EQ(p->life_time, 5000.0f + float(golden[7]));

  // Placed in one tick of 10 ms and launched from there.
  run_for(10);
  ASSERT_EQ(p->state, piece_state::flight);
  vector at;
  p->mover.get_position(&at);
  const vector placing = direction(3);
  const float radius = 4.0f + float(golden[6]);
  EXPECT_NEAR(distance(at, vector{start.x + placing.x * radius, start.y + placing.y * radius,
                                  start.z + placing.z * radius}),
              0.0f, 1e-3f);

  // The aim: target + spread x direction - origin, scaled to its magnitude.
  const auto aimed = [&](const vector& d, const vector& origin, float magnitude) {
    const vector w{target.x + (2.0f + float(golden[11])) * d.x - origin.x,
                   target.y + (2.0f + float(golden[11])) * d.y - origin.y,
                   target.z + (2.0f + float(golden[11])) * d.z - origin.z};
    const vector u = unit_of_vector(w);
    return vector{u.x * magnitude, u.y * magnitude, u.z * magnitude};
  };
  vector v;
  p->mover.get_speed(&v);
  const vector speed = aimed(direction(8), chunk, 0.02f + 0.001f * float(golden[12]));
  EXPECT_NEAR(v.x, speed.x, 1e-5f);
  EXPECT_NEAR(v.y, speed.y, 1e-5f);
  EXPECT_NEAR(v.z, speed.z, 1e-5f);
  const vector push = aimed(direction(13), at, 0.0001f + 0.000001f * float(golden[17]));
  EXPECT_NEAR(p->acceleration.x, push.x, 1e-8f);
  EXPECT_NEAR(p->acceleration.y, push.y, 1e-8f);
  EXPECT_NEAR(p->acceleration.z, push.z, 1e-8f);

  random_generator fresh = random_generator::static_init();
  for (int k = 0; k < 18; ++k) fresh.integer(1);
  EXPECT_EQ(std::memcmp(&fresh, &global_random, sizeof fresh), 0) << "eighteen draws, no more";
}

// A piece that flies along +z at 0.1 per ms from (100, 50, 60).
void aim_along_z(generating_info* info) {
  const vector along{0.0f, 0.0f, 0.1f};
  info->set_direction(&along);
  info->set_add_direction();
}

// The hurt sensor sends the hurt command once per contact that begins, to
// the touched party only; a party that takes the piece's generator away
// inside that report ends the piece inside its own contact report.
TEST_F(piece_test, the_hurt_sensor_hurts_each_party_once_and_a_piece_may_end_inside_its_own_contact_report) {
  sensing_recorder near, far;
  near.start(place{vector{100.0f, 50.0f, 80.0f}, room_a()}, 3, 4, 1.0f);
  far.start(place{vector{100.0f, 50.0f, 120.0f}, room_a()}, 3, 4, 1.0f);
  start_at(100.0f, 50.0f, 60.0f);
  aim_along_z(&info);
  info.set_working_time(2000.0f, 0.0f);
  info.set_hurt(1.0f, 3, 4, "hurt 25");
  make();
  for (int i = 0; i < 8; ++i) run_for(100);
  EXPECT_EQ(near.commands, (std::vector<std::string>{"hurt 25"}));
  EXPECT_EQ(far.commands, (std::vector<std::string>{"hurt 25"}));

  // The second piece's first touch takes its generator away.
  struct taking {
    static void away(sensing_recorder* self) {
      auto* pieces = static_cast<connect_point*>(self->context);
      command gone[1] = {command_word(std::int32_t{msg_generator_gone})};
      pieces->send(gone);
    }
  };
  near.commands.clear();
  far.commands.clear();
  near.context = &pieces;
  near.on_command = &taking::away;
  make();
  for (int i = 0; i < 5; ++i) run_for(100);
  EXPECT_EQ(near.commands.size(), 1u);
  EXPECT_TRUE(far.commands.empty()) << "the piece ended at the first party";
  EXPECT_TRUE(pieces_of(&pieces).empty());
  EXPECT_EQ(live_units(), units_at_start);
  near.stop();
  far.stop();
}

TEST_F(piece_test, the_generators_going_destroys_its_pieces_without_their_end) {
  next_record recorder;
  recorder.init();
  start_at(100.0f, 50.0f, 60.0f);
  info.set_working_time(5000.0f, 0.0f);
  info.next_point.connect(&recorder.point);
  info.life_flags |= generating_life::next_set;
  for (int i = 0; i < 3; ++i) make();
  run_for(100);
  EXPECT_EQ(live_units(), units_at_start + 3);
  command gone[1] = {command_word(std::int32_t{msg_generator_gone})};
  pieces.send(gone);
  EXPECT_EQ(live_units(), units_at_start);
  EXPECT_TRUE(recorder.codes.empty());
  element_unlink_point(&recorder.point);
}

// A piece that hits the static wall of room A (the far wall of the room's
// box at z = 200) ends as its info says: the excluder's contact makes it a
// hit, and the next generator starts there.
TEST_F(piece_test, a_piece_that_hits_a_wall_ends_there) {
  detect_room_pieces();
  next_record recorder;
  recorder.init();
  start_at(150.0f, 50.0f, 150.0f);
  aim_along_z(&info);
  info.set_working_time(5000.0f, 0.0f);
  info.set_collision_radius(2.0f);
  info.set_end_on_contact();
  info.next_point.connect(&recorder.point);
  info.life_flags |= generating_life::next_set;
  make();
  for (int i = 0; i < 20 && recorder.places.empty(); ++i) run_for(100);
  ASSERT_EQ(recorder.places.size(), 1u);
  EXPECT_LT(recorder.places[0].position.z, 200.0f) << "stopped by the wall";
  EXPECT_GT(recorder.places[0].position.z, 190.0f);
  run_for(100);
  EXPECT_TRUE(pieces_of(&pieces).empty());
  element_unlink_point(&recorder.point);
}

// A start direction aims the launch at a chunk's element: from the
// generator chunk's own position (relative) or from the piece's (absolute);
// an aim of no length gives no speed and makes no speed draw. With a follow
// the piece starts at the followed place, not at the start place.
TEST_F(piece_test, a_start_direction_aims_the_launch_from_the_chunk_or_from_the_piece) {
  const vector target = mover_chunk_position();
  const vector from_piece{100.0f, 50.0f, 60.0f}, chunk{50.0f, 50.0f, 50.0f}, followed{120.0f, 40.0f, 90.0f};
  struct row {
    const char* what;
    std::uint32_t relative;
    vector chunk_position;
    bool follow;
    vector origin;  // where the aim is taken from
    bool zero;
  } rows[] = {
      {"relative", 1, chunk, false, chunk, false},
      {"absolute", 0, chunk, false, from_piece, false},
      {"absolute from a followed place", 0, chunk, true, followed, false},
      {"relative, the chunk at the target", 1, target, false, target, true},
  };
  for (const row& r : rows) {
    SCOPED_TRACE(r.what);
    start_at(from_piece.x, from_piece.y, from_piece.z);
    info.set_chunk_position(&r.chunk_position);
    info.set_start_speed_direction("mover", 0.0f, r.relative);
    info.set_start_speed(0.02f, 0.0f);
    info.set_working_time(5000.0f, 0.0f);
    if (r.follow) {
      const place there{followed, room_a()};
      info.follow_mover.set_static_place(&there);
      info.set_follow_flag();
    }
    random_generator replay = global_random;
    for (int k = 0; k < 4; ++k) replay.integer(k < 3 ? 256 : 0);  // the spread's direction and its draw below 0
    if (!r.zero) replay.integer(0);                                 // the speed's draw
    replay.integer(0);                                              // the life's draw
    generated_piece* p = make();
    ASSERT_EQ(p->state, piece_state::flight);
    EXPECT_EQ(std::memcmp(&replay, &global_random, sizeof replay), 0) << "the draws of the aim";
    vector at, v;
    p->mover.get_position(&at);
    p->mover.get_speed(&v);
    EXPECT_EQ(distance(at, r.follow ? followed : from_piece), 0.0f);
    if (r.zero) {
      EXPECT_EQ(length(v), 0.0f);
    } else {
      const vector aim = unit_of_vector(vector{target.x - r.origin.x, target.y - r.origin.y, target.z - r.origin.z});
      EXPECT_NEAR(v.x, aim.x * 0.02f, 1e-6f);
      EXPECT_NEAR(v.y, aim.y * 0.02f, 1e-6f);
      EXPECT_NEAR(v.z, aim.z * 0.02f, 1e-6f);
    }
    pieces.send(std::array<command, 1>{command_word(std::int32_t{msg_generator_gone})}.data());
    info.destruct();
    info.construct();
  }
}

// The acceleration towards a chunk's element is aimed once at the launch and
// added at every tick; with the aim flag it is aimed anew from where the
// piece is at each tick; without a direction it does nothing.
TEST_F(piece_test, the_acceleration_is_aimed_at_the_launch_or_anew_at_each_tick) {
  const vector target = mover_chunk_position();
  const vector start{100.0f, 50.0f, 60.0f};
  const vector sideways{0.0f, 0.0f, 0.2f};
  const float a = 0.0001f;  // per ms squared
  struct row {
    const char* what;
    bool direction, aim_again;
  } rows[] = {{"aimed once", true, false}, {"aimed at each tick", true, true}, {"no direction", false, false}};
  for (const row& r : rows) {
    SCOPED_TRACE(r.what);
    start_at(start.x, start.y, start.z);
    info.set_direction(&sideways);
    info.set_add_direction();
    info.set_working_time(5000.0f, 0.0f);
    if (r.direction) info.set_accelerate_direction("mover", 0.0f, 0);
    info.set_accelerate(a, 0.0f);
    if (r.aim_again) info.set_aim_acceleration();
    generated_piece* p = make();
    for (int i = 0; i < 5; ++i) run_for(100);
    vector v;
    p->mover.get_speed(&v);
    const vector gained{v.x - sideways.x, v.y - sideways.y, v.z - sideways.z};
    if (!r.direction) {
      EXPECT_EQ(length(gained), 0.0f);
    } else {
      EXPECT_NEAR(length(gained), 5.0f * 100.0f * a, r.aim_again ? 1e-3f : 1e-6f) << "five ticks of 100 ms";
      const vector first_aim = unit_of_vector(vector{target.x - start.x, target.y - start.y, target.z - start.z});
      const vector g = unit_of_vector(gained);
      vector across;
      vector::cross(&across, &g, &first_aim);
      if (r.aim_again) {
        EXPECT_GT(length(across), 0.1f) << "turned as the piece moved on";
      } else {
        EXPECT_LT(length(across), 1e-4f) << "along the launch's aim";
      }
    }
    pieces.send(std::array<command, 1>{command_word(std::int32_t{msg_generator_gone})}.data());
    info.destruct();
    info.construct();
  }
}

// A piece slower than the minimum speed ends once it is older than the
// time given; exactly at the minimum it flies on.
TEST_F(piece_test, a_slow_piece_ends_only_after_the_slow_time_and_below_the_minimum) {
  struct row {
    float speed, minimum;
    bool ends;
  } rows[] = {{0.05f, 0.1f, true}, {0.1f, 0.1f, false}, {0.2f, 0.1f, false}};
  std::vector<generated_piece*> made;
  for (const row& r : rows) {
    start_at(100.0f, 50.0f, 60.0f);
    const vector along{0.0f, 0.0f, r.speed};
    info.set_direction(&along);
    info.set_add_direction();
    info.set_working_time(5000.0f, 0.0f);
    info.set_minimum_speed(300.0f, r.minimum);
    made.push_back(make());
  }
  for (int i = 0; i < 3; ++i) run_for(100);
  EXPECT_EQ(pieces_of(&pieces).size(), std::size(rows)) << "none older than the slow time yet";
  for (int i = 0; i < 4; ++i) run_for(100);
  const auto alive = pieces_of(&pieces);
  for (std::size_t k = 0; k < std::size(rows); ++k) {
    SCOPED_TRACE(rows[k].speed);
    EXPECT_EQ(std::find(alive.begin(), alive.end(), made[k]) == alive.end(), rows[k].ends);
  }
}

// The next-hurt generator starts first once the age passes factor x life,
// then again each interval counted from the age at which it last started;
// an interval of 0 starts it once.
TEST_F(piece_test, the_next_hurt_generator_starts_after_its_share_of_the_life_and_each_interval) {
  struct row {
    float factor, interval;
    std::size_t starts;
  } rows[] = {{0.5f, 0.0f, 1}, {0.5f, 200.0f, 2}, {0.0f, 0.0f, 1}, {0.2f, 150.0f, 5}};
  // The age at each start (the piece's birth time follows the clock's shifts).
  static generated_piece* flying = nullptr;
  static std::vector<float> ages;
  for (const row& r : rows) {
    SCOPED_TRACE(std::to_string(r.factor) + " " + std::to_string(r.interval));
    next_record recorder;
    recorder.init();
    recorder.on_generate = [](next_record*) { ages.push_back(event_control.event_time - flying->birth_time); };
    ages.clear();
    start_at(100.0f, 50.0f, 60.0f);
    info.set_working_time(1000.0f, 0.0f);
    info.next_hurt_point.connect(&recorder.point);
    info.next_hurt_factor = r.factor;
    info.next_hurt_interval = r.interval;
    info.flags |= generating_flag::next_hurt_set;
    flying = make();
    for (int i = 0; i < 13; ++i) run_for(100);
    EXPECT_TRUE(pieces_of(&pieces).empty()) << "the life is over";
    ASSERT_EQ(ages.size(), r.starts);
    EXPECT_GT(ages[0], r.factor * 1000.0f);
    EXPECT_LE(ages[0], r.factor * 1000.0f + 100.0f) << "at the first tick past it";
    for (std::size_t k = 1; k < ages.size(); ++k) {
      EXPECT_GT(ages[k], ages[k - 1] + r.interval);
      EXPECT_LE(ages[k], ages[k - 1] + r.interval + 100.0f);
    }
    element_unlink_point(&recorder.point);
    info.destruct();
    info.construct();
  }
}

// What an ending piece sends its next generators: the shooter only with a
// collision body and a shooter given, the start transform only when it is
// passed on, and always the place and the speed.
TEST_F(piece_test, an_ending_piece_tells_its_next_generators_the_shooter_and_the_transform_as_its_info_says) {
  struct row {
    bool collision, shooter, pass;
    std::vector<std::int32_t> codes;
  } rows[] = {
      {false, false, false, {msg_generate_at}},
      {false, true, false, {msg_generate_at}},
      {true, false, false, {msg_generate_at}},
      {true, true, false, {msg_set_shooter, msg_generate_at}},
      {false, false, true, {msg_set_start_transform, msg_generate_at}},
      {true, true, true, {msg_set_shooter, msg_set_start_transform, msg_generate_at}},
  };
  int shooter = 0;
  for (const row& r : rows) {
    SCOPED_TRACE(std::to_string(r.collision) + std::to_string(r.shooter) + std::to_string(r.pass));
    next_record recorder;
    recorder.init();
    start_at(100.0f, 50.0f, 60.0f);
    info.set_working_time(0.0f, 0.0f);  // ends inside set
    info.next_point.connect(&recorder.point);
    info.life_flags |= generating_life::next_set;
    if (r.collision) info.set_collision_radius(1.0f);
    if (r.shooter) info.set_shooter(reinterpret_cast<std::uintptr_t>(&shooter));
    if (r.pass) info.set_pass_transform();
    make();
    EXPECT_EQ(recorder.codes, r.codes);
    if (r.collision && r.shooter) {
      EXPECT_EQ(recorder.shooters, std::vector<std::uintptr_t>{info.shooter});
    }
    if (r.pass) {
      EXPECT_EQ(recorder.transforms, std::vector<const placement*>{&info.start_transform});
    }
    run_for(100);
    element_unlink_point(&recorder.point);
    info.destruct();
    info.construct();
  }
}

// With "turn on contact" the wall's normal replaces the axes of the start
// transform (its place stays), and the next generators are started turned
// to the wall.
TEST_F(piece_test, a_hit_turns_the_start_transform_to_the_walls_normal) {
  detect_room_pieces();
  next_record recorder;
  recorder.init();
  start_at(150.0f, 50.0f, 150.0f);
  aim_along_z(&info);
  placement turned;
  const vector shifted{1.0f, 2.0f, 3.0f}, eighth{0.0f, 45.0f, 0.0f};
  placement::set(&turned, &shifted, &eighth);
  info.set_start_transform(&turned);
  info.set_working_time(5000.0f, 0.0f);
  info.set_collision_radius(2.0f);
  info.set_end_on_contact();
  info.set_turn_on_contact();
  info.set_pass_transform();
  info.next_point.connect(&recorder.point);
  info.life_flags |= generating_life::next_set;
  make();
  for (int i = 0; i < 20 && recorder.places.empty(); ++i) run_for(100);
  ASSERT_EQ(recorder.transforms, std::vector<const placement*>{&info.start_transform});
  const placement& t = info.start_transform;
  EXPECT_NEAR(std::fabs(t.axis_z.z), 1.0f, 1e-5f) << "along the normal of the wall at z = 200";
  EXPECT_NEAR(t.axis_y.y, 1.0f, 1e-5f);
  EXPECT_NEAR(std::fabs(t.axis_x.x), 1.0f, 1e-5f);
  EXPECT_EQ(t.position.x, 1.0f) << "the place stays";
  EXPECT_EQ(t.position.z, 3.0f);
  element_unlink_point(&recorder.point);
}

// Transparency, ambient and zoom go from their start values at birth to their
// end values at the end of the life; the spin turns the object by the age.
TEST_F(piece_test, the_object_fades_zooms_and_spins_with_its_age) {
  info.set_object("box_b", 0);
  start_at(100.0f, 50.0f, 60.0f);
  info.set_working_time(1000.0f, 0.0f);
  info.set_transparency(0.8f, 0.2f);
  info.set_zoom(1.0f, 3.0f);
  const vector from{0.0f, 0.0f, 0.0f}, to{1.0f, 0.5f, 0.25f};
  info.set_ambient(&from, &to);
  const vector spin{0.0f, 0.09f, 0.0f};  // 90 degrees a second about y
  info.set_rotation_speed(&spin);
  generated_piece* p = make();
  struct row {
    float age, transparency, zoom, red;
  } rows[] = {{100.0f, 0.74f, 1.2f, 0.1f}, {500.0f, 0.5f, 2.0f, 0.5f}, {900.0f, 0.26f, 2.8f, 0.9f}};
  float age = 0.0f;
  for (const row& r : rows) {
    SCOPED_TRACE(r.age);
    for (; age < r.age; age += 100.0f) run_for(100);
    draw();
    EXPECT_NEAR(p->object.transparency, r.transparency, 1e-4f);
    EXPECT_NEAR(length(p->object.place.axis_x), r.zoom, 1e-4f);
    vector c;
    decode_packed_color(&c, p->object.faces[0].ambient);
    EXPECT_NEAR(c.x, r.red, 0.01f);
    // The spin about y turns the x axis towards -z.
    const float turn = r.age * 0.09f * 0.017453292f;
    EXPECT_NEAR(p->object.place.axis_x.x / r.zoom, std::cos(turn), 1e-3f);
  }
  EXPECT_NEAR(p->remaining_fraction(1000.0f), 0.0f, 0.0f);
  EXPECT_NEAR(p->remaining_fraction(-5.0f), 1.0f, 0.0f);
}

// Two pieces of one object at different ages keep their own colours, and
// the object chunk's piece keeps its own.
TEST_F(piece_test, an_ambient_fade_recolours_only_the_pieces_own_faces) {
  info.set_object("box_b", 0);
  start_at(100.0f, 50.0f, 60.0f);
  info.set_working_time(1000.0f, 0.0f);
  const vector from{0.0f, 0.0f, 0.0f}, to{1.0f, 1.0f, 1.0f};
  info.set_ambient(&from, &to);
  const piece* source = static_cast<const piece*>(info.object_chunk.get_object());
  const std::uint32_t source_ambient = source->faces[0].ambient;
  generated_piece* old_one = make();
  for (int i = 0; i < 5; ++i) run_for(100);
  generated_piece* young = make();
  run_for(100);
  draw();
  vector a, b;
  decode_packed_color(&a, old_one->object.faces[0].ambient);
  decode_packed_color(&b, young->object.faces[0].ambient);
  EXPECT_NEAR(a.x, 0.6f, 0.01f);
  EXPECT_NEAR(b.x, 0.1f, 0.01f);
  EXPECT_EQ(source->faces[0].ambient, source_ambient);
  EXPECT_EQ(old_one->object.groups[0].faces, old_one->object.faces + (source->groups[0].faces - source->faces));
}

// A face-speed object looks along its speed each frame.
TEST_F(piece_test, a_face_speed_object_looks_along_its_speed) {
  info.set_object("box_b", 0);
  start_at(100.0f, 50.0f, 60.0f);
  const vector along{0.06f, 0.0f, 0.08f};
  info.set_direction(&along);
  info.set_add_direction();
  info.set_face_speed();
  info.set_working_time(5000.0f, 0.0f);
  generated_piece* p = make();
  run_for(100);
  draw();
  EXPECT_NEAR(p->object.place.axis_z.x, 0.6f, 1e-5f);
  EXPECT_NEAR(p->object.place.axis_z.z, 0.8f, 1e-5f);
  EXPECT_NEAR(p->object.place.axis_y.y, 1.0f, 1e-5f);
}

// A piece's light: with "the same variant" it is the light variant of the
// object's variant number (not a draw of its own); it is drawn at the piece's place, and its colour fades
// from the start colour at birth to the end colour at the end of the life.
TEST_F(piece_test, the_light_takes_the_objects_variant_stands_at_the_piece_and_fades) {
  const auto built = [](const char* name) {
    chunk_connect c;
    c.init();
    char text[64];
    std::snprintf(text, sizeof text, "level.vesk/%s", name);
    EXPECT_EQ(c.load(text), 1);
    const void* object = c.get_object();
    c.destroy();
    return object;
  };
  const vector from{0.0f, 0.0f, 0.0f}, to{1.0f, 0.5f, 0.25f}, along{0.0f, 0.0f, 0.05f};
  start_at(100.0f, 50.0f, 60.0f);
  info.set_object("shard", 2);
  info.set_light("glow", 2, 1);
  info.set_light_same_variant();
  info.set_light_color(&from, &to);
  info.set_direction(&along);
  info.set_add_direction();
  info.set_working_time(1000.0f, 0.0f);
  std::vector<generated_piece*> made;
  for (int i = 0; i < 6; ++i) made.push_back(make());
  for (int i = 0; i < 5; ++i) run_for(100);
  draw();
  std::set<int> variants;
  for (generated_piece* p : made) {
    ASSERT_EQ(p->has_light, 1u) << "a chance of 1: every piece";
    const bool second = p->object.points == static_cast<const piece*>(built("shard1"))->points;
    variants.insert(second ? 1 : 0);
    vector own;
    const auto* glow = static_cast<const scene_light*>(built(second ? "glow1" : "glow0"));
    EXPECT_EQ(p->light.radius, glow->radius) << "the light of the same variant";
    EXPECT_EQ(p->light_colour_span.x, to.x - from.x);
    EXPECT_NEAR(p->light.color.x, 0.5f, 1e-4f) << "half the life";
    EXPECT_NEAR(p->light.color.y, 0.25f, 1e-4f);
    p->mover.get_position(&own);
    EXPECT_EQ(p->light.position.z, own.z) << "at the piece";
    EXPECT_EQ(p->light.in_room, room_a());
  }
  EXPECT_EQ(variants.size(), 2u) << "both variants among six pieces";
}

// The object's orientation by the flags: turned by the start transform
// unless it keeps its own (which also marks the copy to face the camera);
// flag 32 marks the copy too. The object chunk's piece keeps its flags.
TEST_F(piece_test, the_objects_orientation_and_marks_follow_its_flags) {
  struct row {
    bool keep, flag_32;
  } rows[] = {{false, false}, {true, false}, {false, true}, {true, true}};
  placement turned;
  const vector origin{0.0f, 0.0f, 0.0f}, quarter{0.0f, 90.0f, 0.0f};
  placement::set(&turned, &origin, &quarter);
  for (const row& r : rows) {
    SCOPED_TRACE(std::to_string(r.keep) + std::to_string(r.flag_32));
    info.set_object("box_b", 0);
    start_at(100.0f, 50.0f, 60.0f);
    info.set_start_transform(&turned);
    info.set_working_time(5000.0f, 0.0f);
    if (r.keep) info.set_keep_orientation();
    if (r.flag_32) info.set_flag_32();
    const piece* source = static_cast<const piece*>(info.object_chunk.get_object());
    const std::uint32_t source_flags = source->flags;
    generated_piece* p = make();
    run_for(100);
    draw();
    EXPECT_EQ((p->object.flags & piece_flag::position_only) != 0, r.keep);
    EXPECT_EQ((p->object.flags & piece_flag::no_depth_test) != 0, r.flag_32);
    EXPECT_EQ(source->flags, source_flags);
    vector expected_x = source->place.axis_x;
    if (!r.keep) placement::rotate(&expected_x, &turned);
    EXPECT_NEAR(p->object.place.axis_x.x, expected_x.x, 1e-5f);
    EXPECT_NEAR(p->object.place.axis_x.z, expected_x.z, 1e-5f);
    pieces.send(std::array<command, 1>{command_word(std::int32_t{msg_generator_gone})}.data());
    info.destruct();
    info.construct();
  }
}

// A force field that senses the piece attaches its force through the
// piece's force sensor to the piece's mover: the piece speeds up at each
// tick until the field lets go.
TEST_F(piece_test, a_force_field_pushes_the_piece_through_its_force_sensor) {
  struct field {
    static std::int32_t push(connect_point*, command* cmd) {
      if (command_int(cmd, 0) != msg_force_record) return 0;
      const vector along{0.0f, 0.0f, 0.0001f};
      force_record_add(force_record::of(cmd), &along);
      return 0;
    }
  };
  connect_point source;
  source.init(&field::push);
  start_at(100.0f, 50.0f, 60.0f);
  info.set_working_time(5000.0f, 0.0f);
  generated_piece* p = make();
  command attach[2] = {command_word(std::int32_t{msg_force_attach}), command_word(&source)};
  generated_piece::force_sensor_owner(p, attach);
  for (int i = 0; i < 3; ++i) run_for(100);
  vector v;
  p->mover.get_speed(&v);
  EXPECT_NEAR(v.z, 3.0f * 100.0f * 0.0001f, 1e-6f) << "three ticks of the field";
  command detach[2] = {command_word(std::int32_t{msg_force_detach}), command_word(&source)};
  generated_piece::force_sensor_owner(p, detach);
  EXPECT_FALSE(source.is_connected());
  for (int i = 0; i < 3; ++i) run_for(100);
  vector after;
  p->mover.get_speed(&after);
  EXPECT_EQ(after.z, v.z) << "let go";
}

// The repeat word of the sound line decides whether the piece's sound is
// played placed where the piece is (and kept up to date while it flies).
TEST_F(piece_test, the_sound_plays_placed_unless_its_repeat_word_is_0) {
  start_at(100.0f, 50.0f, 60.0f);
  info.set_working_time(5000.0f, 0.0f);
  for (std::int32_t repeat : {1, 0}) {
    SCOPED_TRACE(repeat);
    info.set_sound("shot", 0, 0, repeat);
    generated_piece* p = make();
    ASSERT_EQ(p->has_sound, 1u);
    EXPECT_EQ(p->sound.positional, repeat == 0 ? 0u : 1u);
  }
}

std::string piece_report(const std::string& message) {
  return "game device:: generated piece:: " + message + "  \n\n <-  test:: device ";
}
std::string piece_code(const std::string& code) { return "game device:: generated piece:: Error code: " + code; }

TEST_F(piece_test, refusals) {
  EXPECT_REPORT(piece_report("set: Nincs megadva a pozicio !").c_str(), piece_code("E4335").c_str(), make());
  start_at(100.0f, 50.0f, 60.0f);
  info.set_object("no_such_shard", 3);
  global_random = random_generator::static_init();
  random_generator replay = global_random;
  const std::string name = "no_such_shard" + std::to_string(replay.integer(3));
  EXPECT_REPORT(piece_report("set: A random object és a név alapján nem tudjuk betölteni: " + name).c_str(),
                piece_code("E4327").c_str(), make());
  char text[200] = "";
  command unknown[2] = {command_word(std::int32_t{msg_tick}), command_word(text)};
  generated_piece* p = nullptr;
  info.object_variants = 0;
  info.flags &= ~generating_flag::object_set;
  p = make();
  EXPECT_REPORT(piece_report("generator: Nem kiertekelheto command !").c_str(), piece_code("E5178").c_str(),
                p->point.call(unknown));
  EXPECT_REPORT(piece_report("mover: Nem kiertekelheto command !").c_str(), piece_code("E5179").c_str(),
                generated_piece::mover_owner(p, unknown));
  EXPECT_REPORT(piece_report("contain_mover: Nem kiertekelheto command !").c_str(), piece_code("E5180").c_str(),
                generated_piece::contain_owner(p, unknown));
  EXPECT_REPORT(piece_report("excluder: Nem kiertekelheto command !").c_str(), piece_code("E5181").c_str(),
                generated_piece::excluder_owner(p, unknown));
  EXPECT_REPORT(piece_report("sensor: Nem kiertekelheto command !").c_str(), piece_code("E5182").c_str(),
                generated_piece::sensor_owner(p, unknown));
  EXPECT_REPORT(piece_report("force_sensor: Nem kiertekelheto command !").c_str(), piece_code("E5258").c_str(),
                generated_piece::force_sensor_owner(p, unknown));
}

}  // namespace
