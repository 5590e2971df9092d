// Bodies that collide: drops onto a floor, bounces, rest, throws at the walls
// of closed rooms, and the linked contact events.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <random>
#include <string>

#include "core/active_control.h"
#include "core/report_capture.h"
#include "tests/physics/excluder_support.h"

namespace physics_test {
namespace {

constexpr float floor_top = 0.0f;

class excluder_world : public physics_fixture {
 protected:
  void TearDown() override {
    excluders_and_rooms_reset();
    physics_fixture::TearDown();
  }
  void excluders_and_rooms_reset() {
    for (room_excluder* x : excluders) global_active_control.destroy_element(x);
    excluders.clear();
    rooms.destroy();
  }
  // `count` rooms of width w along x, y and z within -h..h; each gets a
  // floor with its top at z = 0 (and, closed, a ceiling and walls).
  void build(int count, float w, float h, bool closed) {
    rooms.build(count, w, h);
    for (int k = 0; k < count; ++k) {
      room& r = rooms.rooms[k];
      const float x0 = float(k) * w, x1 = x0 + w;
      r.add_piece(box_piece({x0, -h, -2.0f}, {x1, h, floor_top}));
      if (closed) {
        r.add_piece(box_piece({x0, -h, 2.0f * h}, {x1, h, 2.0f * h + 2.0f}));
        r.add_piece(box_piece({x0, -h - 2.0f, -2.0f}, {x1, -h, 2.0f * h + 2.0f}));
        r.add_piece(box_piece({x0, h, -2.0f}, {x1, h + 2.0f, 2.0f * h + 2.0f}));
        if (k == 0) r.add_piece(box_piece({x0 - 2.0f, -h - 2.0f, -2.0f}, {x0, h + 2.0f, 2.0f * h + 2.0f}));
        if (k == count - 1) r.add_piece(box_piece({x1, -h - 2.0f, -2.0f}, {x1 + 2.0f, h + 2.0f, 2.0f * h + 2.0f}));
      }
      r.pieces_to_array();
      room_excluder* x = room_excluder::create();
      x->set_room(&r);
      x->do_room_modell_list();
      excluders.push_back(x);
    }
  }
  corridor rooms;
  std::vector<room_excluder*> excluders;
};

// A sphere and a box fall onto the floor: the first contact reflects the
// impact speed by the product of the impulse losses and adds the push-off,
// unless the next tick's gravity would press the body on again (then it only
// slides, leaving at the push-off speed); no frame ends more than T below
// the floor; after a few bounces the body stays within one tick's fall of
// the floor. The same in a closed row of rooms, crossing a window.
TEST_F(excluder_world, DroppedBodiesLandBounceAndSettle) {
  const float t = configuration.collision_tolerance();
  const float push = configuration.response_tolerance();
  for (int closed_rooms : {1, 3}) {
    excluders_and_rooms_reset();
    build(closed_rooms, 20.0f, 20.0f, closed_rooms > 1);
    piece* cube = box_piece({-0.5f, -0.5f, -0.5f}, {0.5f, 0.5f, 0.5f});
    for (bool as_box : {false, true}) {
      SCOPED_TRACE(std::string(as_box ? "box" : "sphere") + (closed_rooms > 1 ? " behind a window" : ""));
      // Behind a window: dropped in the last room, thrown from the first.
      room* start = &rooms.rooms[0];
      const vector at{closed_rooms > 1 ? 18.0f : 10.0f, 0.0f, 25.0f};
      body b;
      b.start(start, at, 0.5f, 0.5f, as_box ? cube : nullptr);
      if (closed_rooms > 1) {
        const vector v{0.01f, 0.0f, 0.0f};
        b.mover.set_speed(&v);
      }
      float first_up = 0.0f, impact = 0.0f, last_vz = 0.0f;
      bool crossed = false;
      for (int ms = 0; ms < 10000; ms += 5) {
        advance(5);
        const vector p = b.position();
        ASSERT_GE(p.z - 0.5f, floor_top - t) << "at " << ms << " ms";
        const float vz = b.mover.speed.z;
        if (first_up == 0.0f && last_vz < 0.0f && vz > 0.0f) {
          first_up = vz;
          impact = last_vz;
        }
        last_vz = vz;
        crossed = crossed || b.mover.at.in_room != start;
      }
      const float bounce = -0.5f * impact + push;
      const float pressed = bounce + configuration.contact_response_scale() * b.gravity.z;
      EXPECT_NEAR(first_up, pressed < push / 16.0f ? push : bounce, 1e-5f) << "impact " << impact;
      EXPECT_LT(impact, -0.15f) << "a real bounce is seen";
      if (closed_rooms > 1) {
        EXPECT_TRUE(crossed) << "it went through the window";
      }
      // Settled: a tick's fall (0.1 per ms for 100 ms) at most above the floor.
      for (int ms = 0; ms < 1000; ms += 5) {
        advance(5);
        const float bottom = b.position().z - 0.5f;
        ASSERT_GE(bottom, floor_top - t);
        ASSERT_LE(bottom, floor_top + t + 0.11f);
      }
      b.stop();
    }
  }
}

// A sphere and a box dropped onto the floor under their own weight come to
// rest: within the bounces and the ten pressed ticks that follow, the speed
// is 0 and the rest counter stopped, and so they stay, each tick's pull
// taken off in its contact, without sinking or rising. The same after a
// throw through a window (friction ends the slide) and lying across one
// (in the lists of both rooms, on both floors).
TEST_F(excluder_world, ABodyOnTheFloorComesToRestAndStays) {
  const float t = configuration.collision_tolerance();
  piece* cube = nullptr;
  struct drop_case {
    const char* name;
    int room_count;
    vector at;
    vector speed;
    float friction;
    bool crosses;  // ends beyond the first room's window
  };
  const drop_case cases[] = {
      {"in a room", 1, {10.0f, 0.0f, 10.0f}, {0.0f, 0.0f, 0.0f}, 0.0f, false},
      {"thrown through a window", 3, {16.0f, 0.0f, 10.0f}, {0.03f, 0.0f, 0.0f}, 0.002f, true},
      {"across a window", 3, {20.0f, 0.0f, 10.0f}, {0.0f, 0.0f, 0.0f}, 0.0f, false},
  };
  for (const drop_case& c : cases) {
    excluders_and_rooms_reset();
    build(c.room_count, 20.0f, 20.0f, c.room_count > 1);
    cube = box_piece({-0.5f, -0.5f, -0.5f}, {0.5f, 0.5f, 0.5f});
    for (bool as_box : {false, true}) {
      SCOPED_TRACE(std::string(c.name) + (as_box ? ", box" : ", sphere"));
      body b;
      b.start(&rooms.rooms[0], c.at, 0.5f, 0.5f, as_box ? cube : nullptr);
      b.mover.set_friction(c.friction);
      b.mover.set_speed(&c.speed);
      const auto resting = [&b] {
        const vector& v = b.mover.speed;
        return b.ex.rest.settled == 1 && b.ex.rest.state == rest_counter::stopped && v.x == 0.0f && v.y == 0.0f &&
               v.z == 0.0f;
      };
      int ms = 0;
      for (; ms < 10000 && !resting(); ms += 5) advance(5);
      ASSERT_LT(ms, 10000) << "it came to rest";
      EXPECT_LT(ms, 4000) << "within the bounces and ten ticks of 100 ms";
      const vector rested = b.position();
      EXPECT_GE(rested.z - 0.5f, floor_top - t);
      EXPECT_LE(rested.z - 0.5f, floor_top + t + 1e-4f) << "where its last contact found it";
      if (c.crosses) {
        EXPECT_NE(b.mover.at.in_room, &rooms.rooms[0]) << "beyond the window, at x " << rested.x;
      }
      for (int later = 0; later < 3000; later += 5) {
        advance(5);
        ASSERT_TRUE(resting()) << later << " ms later, at rest after " << ms << " ms at x " << rested.x;
        const vector p = b.position();
        ASSERT_TRUE(p.x == rested.x && p.y == rested.y && p.z == rested.z) << later << " ms later";
      }
      b.stop();
    }
  }
}

// A settled box is still a body: one that runs into it pushes it along
// (the two share the impact), and once pushed it comes to rest again.
TEST_F(excluder_world, ASettledBoxIsPushedByABodyThatRunsIntoIt) {
  build(1, 200.0f, 50.0f, false);
  piece* cube = box_piece({-0.5f, -0.5f, -0.5f}, {0.5f, 0.5f, 0.5f});
  body box, ball;
  box.start(&rooms.rooms[0], {50.0f, 0.0f, 3.0f}, 0.0f, 0.5f, cube);
  box.mover.set_friction(0.002f);
  for (int ms = 0; ms < 5000 && box.ex.rest.settled == 0; ms += 5) advance(5);
  ASSERT_EQ(box.ex.rest.settled, 1u) << "the box came to rest on the floor";
  const vector rested = box.position();
  ball.gravity = vector{0.0f, 0.0f, 0.0f};
  ball.start(&rooms.rooms[0], {40.0f, 0.0f, rested.z}, 0.5f, 1.0f);
  const vector in{0.05f, 0.0f, 0.0f};
  ball.mover.set_speed(&in);
  advance(400);
  EXPECT_GT(box.position().x - rested.x, 1.0f) << "pushed along";
  EXPECT_LT(ball.mover.speed.x, 0.05f) << "the ball gave up part of its speed";
  EXPECT_LT(ball.position().x, box.position().x - 1.0f + configuration.collision_tolerance()) << "not through it";
  ball.stop();
  for (int ms = 0; ms < 10000 && box.ex.rest.settled == 0; ms += 5) advance(5);
  EXPECT_EQ(box.ex.rest.settled, 1u) << "at rest again";
  box.stop();
}

// A box at rest on a still platform (a body that keeps its speed in
// contacts) follows it when the platform drops away under it, whether the
// platform holds it (the holder's speed reaches it) or not (its next tick
// finds no support): it is not left hanging.
TEST_F(excluder_world, ABoxAtRestFollowsItsSupportWhenItDropsAway) {
  build(1, 200.0f, 50.0f, false);
  piece* deck = box_piece({-5.0f, -5.0f, -0.5f}, {5.0f, 5.0f, 0.5f});
  piece* cube = box_piece({-0.5f, -0.5f, -0.5f}, {0.5f, 0.5f, 0.5f});
  for (std::uint32_t holds : {1u, 0u}) {
    SCOPED_TRACE(holds ? "held" : "not held");
    body platform, box;
    platform.gravity = vector{0.0f, 0.0f, 0.0f};
    platform.start(&rooms.rooms[0], {50.0f, 0.0f, 30.0f}, 0.0f, 1.0f, deck);
    platform.mover.set_mass_minus_one();
    platform.ex.hold.set_may_grasp(holds);
    box.start(&rooms.rooms[0], {50.0f, 0.0f, 32.0f}, 0.0f, 0.5f, cube);
    for (int ms = 0; ms < 5000 && box.ex.rest.settled == 0; ms += 5) advance(5);
    ASSERT_EQ(box.ex.rest.settled, 1u) << "the box came to rest on the deck";
    EXPECT_EQ(box.ex.hold.grasped_by_point.is_connected(), holds == 1);
    const vector down{0.0f, 0.0f, -0.05f};
    platform.mover.set_speed(&down);
    advance(200);
    EXPECT_LT(box.position().z, 29.0f) << "it went down with the deck";
    advance(2200);
    EXPECT_LT(platform.position().z, 25.0f);
    EXPECT_NEAR(box.position().z - platform.position().z, 1.0f, configuration.collision_tolerance() + 0.11f)
        << "on the deck";
    box.stop();
    platform.stop();
  }
}

// A still deck under a settled box that it does not hold moves off
// sideways: the deck keeps its speed (a settled box does not stop it), and
// the box, left where it was, falls once the deck has gone from under it.
TEST_F(excluder_world, ADeckMovingOffSidewaysFromUnderASettledBoxKeepsItsSpeed) {
  build(1, 200.0f, 50.0f, false);
  piece* deck = box_piece({-5.0f, -5.0f, -0.5f}, {5.0f, 5.0f, 0.5f});
  piece* cube = box_piece({-0.5f, -0.5f, -0.5f}, {0.5f, 0.5f, 0.5f});
  body platform, box;
  platform.gravity = vector{0.0f, 0.0f, 0.0f};
  platform.start(&rooms.rooms[0], {50.0f, 0.0f, 30.0f}, 0.0f, 1.0f, deck);
  platform.mover.set_mass_minus_one();
  platform.ex.hold.set_may_grasp(0);
  box.start(&rooms.rooms[0], {50.0f, 0.0f, 32.0f}, 0.0f, 0.5f, cube);
  for (int ms = 0; ms < 5000 && box.ex.rest.settled == 0; ms += 5) advance(5);
  ASSERT_EQ(box.ex.rest.settled, 1u) << "the box came to rest on the deck";
  const vector sideways{0.02f, 0.0f, 0.0f};
  platform.mover.set_speed(&sideways);
  for (int ms = 0; ms < 1000; ms += 5) {
    advance(5);
    ASSERT_EQ(platform.mover.speed.x, sideways.x) << ms << " ms";
    ASSERT_EQ(platform.mover.speed.z, 0.0f) << ms << " ms";
  }
  EXPECT_LT(box.position().z, 29.0f) << "it fell once the deck had gone";
  box.stop();
  platform.stop();
}

// A moving platform (a mover whose body keeps its speed in contacts) holds
// the box that rests on it: every change of the platform's speed reaches the
// box, and the box lets go once its path leaves the platform.
TEST_F(excluder_world, ABoxRidesOnAMovingPlatformAndLeavesIt) {
  build(1, 200.0f, 50.0f, false);
  piece* deck = box_piece({-5.0f, -5.0f, -0.5f}, {5.0f, 5.0f, 0.5f});
  piece* cube = box_piece({-0.5f, -0.5f, -0.5f}, {0.5f, 0.5f, 0.5f});
  body platform, box;
  platform.gravity = vector{0.0f, 0.0f, 0.0f};
  platform.start(&rooms.rooms[0], {50.0f, 0.0f, 5.0f}, 0.0f, 1.0f, deck);
  platform.mover.set_mass_minus_one();
  const vector slow{0.01f, 0.0f, 0.0f};
  platform.mover.set_speed(&slow);
  box.start(&rooms.rooms[0], {50.0f, 0.0f, 7.0f}, 0.0f, 0.5f, cube);
  for (int ms = 0; ms < 2000 && !box.ex.hold.grasped_by_point.is_connected(); ms += 5) advance(5);
  ASSERT_TRUE(box.ex.hold.grasped_by_point.is_connected()) << "the platform took hold of the box";
  EXPECT_TRUE(platform.ex.hold.holding_point.is_connected());
  const float before = box.mover.speed.x;
  const vector fast{0.04f, 0.0f, 0.0f};
  platform.mover.set_speed(&fast);
  advance(1);
  EXPECT_NEAR(box.mover.speed.x - before, 0.03f, 1e-6f) << "the change of the holder's speed";
  // Pushed off sideways: it leaves the deck and the holder.
  const vector off{box.mover.speed.x + 0.2f, 0.0f, 0.0f};
  box.mover.set_speed(&off);
  float left_at = -1.0f;
  for (int ms = 0; ms < 400; ms += 1) {
    advance(1);
    if (!box.ex.hold.grasped_by_point.is_connected()) {
      left_at = now();
      break;
    }
  }
  ASSERT_GT(left_at, 0.0f) << "it let go";
  const float dx = box.position().x - platform.position().x;
  EXPECT_GT(dx, 5.0f) << "not before its path left the deck";
  EXPECT_LT(dx, 5.0f + 1.0f + 2.0f) << "soon after it";
  box.stop();
  platform.stop();
}

// A body whose owner ends it inside the contact notice or a response
// callback (a bounce's, or a slide's when the floor holds it): nothing of
// it is touched afterwards (run under AddressSanitizer: the body is a heap
// block).
TEST_F(excluder_world, AnOwnerThatEndsItselfInsideAContactReport) {
  build(2, 40.0f, 10.0f, false);
  for (std::int32_t at_code : {msg_contact_normal, msg_collision_callback_406, msg_collision_callback_407}) {
    SCOPED_TRACE(at_code);
    for (int where : {0, 1, 2, 3}) {
      const bool against_the_floor = where != 1;
      if (at_code == msg_collision_callback_407 && !against_the_floor) continue;  // two free bodies only bounce
      static const char* const names[] = {"floor", "another body", "floor, at a window",
                                          "touching the floor at a window: inside its own broadcast"};
      SCOPED_TRACE(names[where]);
      auto* doomed = new body;
      static std::int32_t code;
      static bool ended;
      code = at_code;
      ended = false;
      doomed->on_excluder = [](body* self, command* cmd) {
        const bool callbacks = code == msg_collision_callback_406 || code == msg_collision_callback_407;
        if (command_int(cmd, 0) == msg_contact_normal && callbacks) command_set_int(cmd, 2, 1);  // answer through them
        if (command_int(cmd, 0) == msg_collision_callback_406 || command_int(cmd, 0) == msg_collision_callback_407)
          *command_ptr<vector>(cmd, 1) = vector{0.0f, 0.0f, 0.0f};
        if (command_int(cmd, 0) != code) return;
        ended = true;
        self->stop();
        delete self;
      };
      body other;
      if (against_the_floor) {
        // At a window the body is in the lists of both rooms.
        doomed->start(&rooms.rooms[0], {where >= 2 ? 39.8f : 10.0f, 0.0f, where == 3 ? 0.51f : 3.0f}, 0.5f, 0.5f);
        if (where == 3) {
          const vector down{0.0f, 0.0f, -0.05f};
          doomed->mover.set_speed(&down);
        }
        doomed->ex.owner_takes_part = 1;
        other.gravity = vector{0.0f, 0.0f, 0.0f};
        other.start(&rooms.rooms[0], {30.0f, 0.0f, 5.0f}, 0.5f, 1.0f);
      } else {
        doomed->gravity = other.gravity = vector{0.0f, 0.0f, 0.0f};
        doomed->start(&rooms.rooms[0], {10.0f, 0.0f, 5.0f}, 0.5f, 1.0f);
        doomed->ex.owner_takes_part = 1;
        other.start(&rooms.rooms[0], {20.0f, 0.0f, 5.0f}, 0.5f, 1.0f);
        const vector v{-0.05f, 0.0f, 0.0f};
        other.mover.set_speed(&v);
      }
      for (int ms = 0; ms < 2000 && !ended; ms += 5) advance(5);
      ASSERT_TRUE(ended) << "the contact was reported";
      advance(500);
      other.stop();
    }
  }
}

// A body that a transform would move (a rotator carrying it, its holder):
// its excluder lets the move go ahead in free space, refuses one into a
// wall of the room, pushes a body in the way along with it, and refuses
// any move of a model shape.
TEST_F(excluder_world, APlacedBodyIsRefusedByAWallAndPushesABodyInTheWay) {
  build(1, 20.0f, 10.0f, true);
  piece* cube = box_piece({-0.5f, -0.5f, -0.5f}, {0.5f, 0.5f, 0.5f});
  struct move_case {
    const char* name;
    float dy;          // the move along y; the wall's face is at y = 10
    bool as_box;
    float other_y;     // where a second sphere stands, 0: none
    std::uintptr_t go;
  };
  const move_case cases[] = {
      {"into free space", 5.0f, false, 0.0f, 1},
      {"into the wall", 9.8f, false, 0.0f, 0},
      {"onto a body that can give way", 3.0f, false, 3.0f, 1},
      {"onto a body that the wall holds", 5.5f, false, 5.0f, 0},
      {"a model shape", 1.0f, true, 0.0f, 0},
  };
  for (const move_case& c : cases) {
    SCOPED_TRACE(c.name);
    body moved, other;
    moved.gravity = other.gravity = vector{0.0f, 0.0f, 0.0f};
    moved.start(&rooms.rooms[0], {10.0f, 0.0f, 5.0f}, 0.5f, 1.0f, c.as_box ? cube : nullptr);
    const bool in_the_way = c.other_y != 0.0f;
    if (in_the_way) other.start(&rooms.rooms[0], {10.0f, c.other_y, 5.0f}, 0.5f, 1.0f);
    advance(10);
    placement move{};
    placement::identity(&move);
    move.position = vector{0.0f, c.dy, 0.0f};
    transform_request request{1, &move, {}, nullptr, 41};
    request.point.init(&null_handler);
    command ask[2] = {command_word(std::int32_t{msg_transform}), command_word(&request)};
    moved.mover.operator_point.call(ask);
    EXPECT_EQ(request.go, c.go);
    if (in_the_way && c.go == 1) {
      EXPECT_EQ(other.mover.transform_pending, 1u) << "the body in the way is moved along";
    }
    command answer[1] = {command_word(std::int32_t{c.go == 1 ? msg_transform_go : msg_transform_cancel})};
    request.point.send(answer);
    request.point.disconnect_all();
    EXPECT_FLOAT_EQ(moved.position().y, c.go == 1 ? c.dy : 0.0f);
    if (in_the_way) {
      EXPECT_FLOAT_EQ(other.position().y, c.go == 1 ? c.other_y + c.dy : c.other_y);
      other.stop();
    }
    moved.stop();
  }
}

// The glue: a quiet counter is reset silently once the configuration's
// glue delay (word 80) has passed; a wake takes the queued reset away, so
// quiet again later, the counter keeps its state until its own delay ends.
TEST_F(excluder_world, AQuietCounterIsResetAfterTheGlueDelay) {
  build(1, 20.0f, 10.0f, false);
  for (const float delay : {2.0f, 10.0f}) {
    SCOPED_TRACE(delay);
    configuration.set_float(80, delay);
    body b;
    b.gravity = vector{0.0f, 0.0f, 0.0f};
    b.start(&rooms.rooms[0], {10.0f, 0.0f, 5.0f}, 0.5f, 1.0f);
    advance(10);  // between the mover's ticks (100 ms apart), which wake the counter
    const auto make_quiet = [&b] {
      for (int i = 0; i < configuration.rest_glue_steps(); ++i) b.ex.rest.contact_step();
      ASSERT_EQ(b.ex.rest.state, rest_counter::quiet);
    };
    make_quiet();
    b.ex.rest.wake();
    advance(1);
    make_quiet();
    const float quiet_at = now();
    b.heard.clear();
    while (b.ex.rest.state == rest_counter::quiet && now() < quiet_at + 50.0f) advance(1);
    EXPECT_EQ(now() - quiet_at, delay) << "reset by its own glue, not by the one the wake took away";
    EXPECT_EQ(b.ex.rest.state, rest_counter::moving);
    EXPECT_EQ(b.ex.rest.count, 0);
    EXPECT_TRUE(b.heard.empty()) << "silently";
    b.stop();
  }
  configuration.set_defaults();
}

// Two spheres thrown at each other meet unless they share a non-zero group
// with the same group value (the spheres of one owner).
TEST_F(excluder_world, GroupsDecideWhetherTwoBodiesMeet) {
  build(1, 40.0f, 10.0f, false);
  struct group_case {
    const char* name;
    std::uint32_t group_a, group_b;
    std::uintptr_t value_a, value_b;
    bool meet;
  };
  const group_case cases[] = {
      {"group 0, the same value", 0, 0, 7, 7, true},
      {"group 2, the same value", 2, 2, 7, 7, false},
      {"group 2, other values", 2, 2, 7, 8, true},
      {"group 1, the same value", 1, 1, 5, 5, false},
      {"groups 1 and 2, the same value", 1, 2, 5, 5, true},
  };
  for (const group_case& c : cases) {
    SCOPED_TRACE(c.name);
    body a, b;
    a.gravity = b.gravity = vector{0.0f, 0.0f, 0.0f};
    a.start(&rooms.rooms[0], {10.0f, 0.0f, 5.0f}, 0.5f, 1.0f);
    b.start(&rooms.rooms[0], {14.0f, 0.0f, 5.0f}, 0.5f, 1.0f);
    a.ex.set_group(c.group_a, c.value_a);
    b.ex.set_group(c.group_b, c.value_b);
    const vector right{0.05f, 0.0f, 0.0f}, left{-0.05f, 0.0f, 0.0f};
    a.mover.set_speed(&right);
    b.mover.set_speed(&left);
    advance(100);
    EXPECT_EQ(a.mover.speed.x < 0.0f, c.meet) << "a's speed " << a.mover.speed.x;
    EXPECT_EQ(a.position().x < b.position().x, c.meet) << "a at " << a.position().x << ", b at " << b.position().x;
    a.stop();
    b.stop();
  }
}

// A fixed speed offset: the body behaves in contacts as if it moved with
// that extra speed; its mover never sees it.
TEST_F(excluder_world, AFixedSpeedOffsetIsTakenOffWhatGoesToTheMoverAndAddedToWhatComesBack) {
  build(1, 20.0f, 10.0f, false);
  body b;
  b.gravity = vector{0.0f, 0.0f, 0.0f};
  b.start(&rooms.rooms[0], {10.0f, 0.0f, 5.0f}, 0.5f, 1.0f);
  const vector offset{1.0f, 0.0f, 0.0f};
  b.ex.set_fixed_speed(&offset);
  vector wanted{1.0f, 0.0f, 0.0f};
  command set[2] = {command_word(std::int32_t{msg_set_speed}), command_word(&wanted)};
  b.ex.excluding_point.call(set);
  EXPECT_EQ(b.mover.speed.x, 0.0f);
  vector read{};
  command get[2] = {command_word(std::int32_t{msg_get_speed}), command_word(&read)};
  b.ex.excluding_point.call(get);
  EXPECT_EQ(read.x, 1.0f);
  b.stop();
}

// A contact lives as two linked events; when one body changes its path
// first, both are dropped, and the other body looks again at the moment
// the contact was due: it meets nothing that has gone.
TEST_F(excluder_world, AContactDroppedByOneSideIsDroppedByBoth) {
  build(1, 40.0f, 10.0f, false);
  body a, b;
  a.gravity = b.gravity = vector{0.0f, 0.0f, 0.0f};
  a.start(&rooms.rooms[0], {10.0f, 0.0f, 5.0f}, 0.5f, 1.0f);
  b.start(&rooms.rooms[0], {14.0f, 0.0f, 5.0f}, 0.5f, 1.0f);
  advance(10);
  const vector left{-0.05f, 0.0f, 0.0f};
  b.mover.set_speed(&left);
  advance(20);
  ASSERT_EQ(a.ex.contact_pending, 1u) << "the contact is queued on both sides";
  ASSERT_EQ(b.ex.contact_pending, 1u);
  const vector away{-0.1f, 0.0f, 0.0f};
  a.mover.set_speed(&away);
  settle();
  EXPECT_EQ(a.ex.contact_pending, 0u);
  EXPECT_EQ(b.ex.contact_pending, 0u);
  advance(200);
  EXPECT_EQ(b.mover.speed.x, left.x) << "no bounce off a body that had left";
  EXPECT_EQ(a.mover.speed.x, away.x);
  a.stop();
  b.stop();
}

// What an excluder refuses, each a fatal report naming the owner's trail.
TEST_F(excluder_world, TheExcludersRefusals) {
  build(1, 20.0f, 10.0f, false);
  const std::string head = "physics:: excluder:: ";
  const std::string trail = "  \n\n <-  test:: body ";
  placement turn{};
  placement::identity(&turn);
  body b;
  b.start(&rooms.rooms[0], {10.0f, 0.0f, 5.0f}, 0.5f, 1.0f);
  const auto report = [&](const char* code, const char* text) {
    static std::string t, c;
    t = head + text + trail;
    c = head + "Error code: " + code;
    return std::pair<const char*, const char*>{t.c_str(), c.c_str()};
  };
  auto r = report("E4231", "set_group: Rosz csoport azonosito !");
  EXPECT_REPORT(r.first, r.second, b.ex.set_group(4, 0));
  r = report("E5039", "build_geometry: Rossz geometria kivalasztas tortent !");
  EXPECT_REPORT(r.first, r.second, b.ex.build_geometry(3));
  r = report("E4233", "transform_modell: Nincs modell beallitva !");
  EXPECT_REPORT(r.first, r.second, b.ex.transform_modell(&turn));
  r = report("E4232", "transform_modell: Nincs meg modell definialva !");
  EXPECT_REPORT(r.first, r.second, {
    b.ex.build_geometry(2);
    b.ex.transform_modell(&turn);
  });
  r = report("E5138", "excluding_connect: Nem kiertekelheto command !");
  command stray[1] = {command_word(std::int32_t{msg_tick_done})};
  EXPECT_REPORT(r.first, r.second, b.ex.excluding_point.call(stray));
  b.stop();
}

// Seeded throws at the walls of a closed room from random places with
// random speeds: no body ever ends a frame more than T beyond a wall. The
// walls are axis-aligned boxes, so the distance to each is a coordinate.
TEST_F(excluder_world, ThrownBodiesNeverLeaveAClosedRoom) {
  const float w = 20.0f, h = 10.0f;
  build(1, w, h, true);
  const float t = configuration.collision_tolerance();
  piece* cube = box_piece({-0.5f, -0.5f, -0.5f}, {0.5f, 0.5f, 0.5f});
  std::mt19937 random(20261227);
  std::uniform_real_distribution<float> inside(1.0f, 19.0f), speed(-0.5f, 0.5f);
  const int throws = 10000;
  int hits = 0;
  for (int n = 0; n < throws; ++n) {
    const bool as_box = (n & 1) != 0;
    body b;
    const vector at{inside(random), inside(random) - h, inside(random)};
    b.start(&rooms.rooms[0], at, 0.5f, 0.8f, as_box ? cube : nullptr);
    const vector v{speed(random), speed(random), speed(random)};
    b.mover.set_speed(&v);
    for (int ms = 0; ms < 300; ms += 20) {
      advance(20);
      const vector p = b.position();
      const bool in = p.x - 0.5f >= -t && p.x + 0.5f <= w + t && p.y - 0.5f >= -h - t && p.y + 0.5f <= h + t &&
                      p.z - 0.5f >= -t && p.z + 0.5f <= 2.0f * h + t;
      ASSERT_TRUE(in) << "throw " << n << (as_box ? " (box)" : " (sphere)") << " from " << at.x << " " << at.y << " "
                      << at.z << " at " << v.x << " " << v.y << " " << v.z << ": " << p.x << " " << p.y << " " << p.z
                      << " after " << ms + 20 << " ms";
    }
    hits += b.mover.speed.x != v.x || b.mover.speed.y != v.y;
    b.stop();
  }
  EXPECT_GT(hits, throws / 2) << "most throws met a wall";
}

}  // namespace
}  // namespace physics_test
