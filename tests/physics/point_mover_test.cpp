// The point mover on a moving body: learning its offset, following the
// body's pieces of path, moving its offset in time, being cut short, and
// standing alone as an immovable body.
#include <gtest/gtest.h>

#include "core/report_capture.h"
#include "physics/force_record.h"
#include "physics/point_mover.h"
#include "physics/simple_mover.h"
#include "physics_support.h"

using namespace physics_test;

namespace {

// Puts a point mover on a simple mover in a corridor of rooms and compares the place, offset and
// room it works out with the body's own, read at the same moment. The body passes its pieces of
// path to the point, which passes its own on to a logging follower, so each test can check the
// state and the messages. Time moves on only when a test advances the clock. The last test does
// without the fixture and starts and ends configuration, memory and schedule itself.
class PointMover : public physics_fixture {
 protected:
  corridor level;
  owner_probe body_owner, point_owner;
  simple_mover body;
  point_mover pm;
  follower rider;

  void start(vector at, vector speed, int rooms = 1) {
    level.build(rooms, rooms == 1 ? 1000.0f : 100.0f, 1000.0f);
    body.owner = body_owner.callback();
    body.init();
    pm.owner = point_owner.callback();
    pm.init();
    rider.init();
    // Both links are made before the body gets its place and speed, so the point and its rider
    // hear the body's path from its first piece.
    pm.connect_follower(&rider.point);
    body.connect_operator(&pm.operator_point);
    const place where{at, &level.rooms[0]};
    body.set_position(&where);
    body.set_speed(&speed);
    settle();
  }
  void TearDown() override {
    // The point goes before the body it rides on, and the level last, because both movers keep
    // pointers into its rooms.
    pm.release();
    body.release();
    level.destroy();
    physics_fixture::TearDown();
  }
  vector place_now() {
    vector p;
    pm.get_actual_place(&p);
    return p;
  }
  vector body_now() {
    vector p;
    body.get_position(&p);
    return p;
  }
};

TEST_F(PointMover, TakesTheBodysPlaceThenFollowsIt) {
  start(vector{10.0f, 20.0f, 30.0f}, vector{0.1f, 0.0f, -0.2f});
  EXPECT_EQ(pm.state, point_mover::following);
  EXPECT_EQ(pm.offset.x, 0.0f);
  EXPECT_EQ(pm.at.in_room, &level.rooms[0]);
  // 250 ms at 0.1 and -0.2 per ms take the body from (10, 20, 30) to about (35, 20, -20).
  advance(250);
  EXPECT_LT(distance(place_now(), body_now()), 1e-4f);
  // The riders hear the point's own pieces of path.
  ASSERT_FALSE(rider.log.empty());
  EXPECT_EQ(rider.log[0].code, msg_placed);
  bool moving = false;
  // The comparison is exact because an offset that stands still adds nothing to the body's speed.
  for (const heard& h : rider.log) moving |= h.code == msg_moving_linear && h.speed.x == 0.1f;
  EXPECT_TRUE(moving);
}

TEST_F(PointMover, ItsOwnRoomChangesAtItsCrossings) {
  start(vector{60.0f, 0.0f, 0.0f}, vector{0.0f, 0.0f, 0.0f}, 3);
  const float t0 = now();
  // The point rides 20 units ahead of the body: it crosses at x = 100.15
  // when the body is at 80.15.
  const vector ahead{20.0f, 0.0f, 0.0f};
  pm.move_to(&ahead, 1.0f);
  // The offset is reached while the body still stands, so the point starts from x = 80.
  advance(10);
  const vector v{1.0f, 0.0f, 0.0f};
  body.set_speed(&v);
  const float t1 = now();
  rider.log.clear();
  // After 30 ms the point is at about x = 110, past the crossing, and the body at 90, short of it.
  advance(30);
  EXPECT_EQ(pm.at.in_room, &level.rooms[1]);
  EXPECT_EQ(body.at.in_room, &level.rooms[0]);
  bool told = false;
  for (const heard& h : rider.log)
    if (h.code == msg_moving_linear && h.in_room == &level.rooms[1]) {
      EXPECT_NEAR(h.time, t1 + 20.15f, 1e-3f);
      told = true;
      break;
    }
  EXPECT_TRUE(told);
  EXPECT_GT(t1, t0);
}

TEST_F(PointMover, MoveToReachesItsTargetAtTheGivenTime) {
  start(vector{0.0f, 0.0f, 0.0f}, vector{0.1f, 0.0f, 0.0f});
  advance(30);
  struct row {
    vector target;
    float time, takes;
  };
  // Each row starts from the offset the last one left, so the third moves only half a unit in y.
  // Its 0.5 ms is stretched to 1 ms, the shortest a movement takes here.
  const row rows[] = {{{0.0f, 5.0f, 0.0f}, 250.0f, 250.0f},
                      {{3.0f, -2.0f, 1.0f}, 400.0f, 400.0f},
                      {{3.0f, -2.5f, 1.0f}, 0.5f, 1.0f}};
  for (const row& r : rows) {
    SCOPED_TRACE(r.time);
    point_owner.log.clear();
    const float t0 = now();
    pm.move_to(&r.target, r.time);
    advance(std::uint32_t(r.takes) + 2);
    ASSERT_EQ(point_owner.log.size(), 1u);
    EXPECT_EQ(point_owner.log[0].code, msg_follow_point);
    EXPECT_NEAR(point_owner.log[0].time, t0 + r.takes, 1e-3f);
    EXPECT_LT(distance(pm.offset, r.target), 1e-3f);
    // The body keeps moving at 0.1 during the movement, so the target is added to its present
    // place, not to where it stood at t0.
    const vector expected{body_now().x + r.target.x, body_now().y + r.target.y, body_now().z + r.target.z};
    EXPECT_LT(distance(place_now(), expected), 2e-3f);
  }
  // A target equal to the offset is reached at once, without an event.
  point_owner.log.clear();
  const vector same = pm.offset;
  pm.move_to(&same, 100.0f);
  EXPECT_EQ(point_owner.log.size(), 1u);
  EXPECT_EQ(pm.move_pending, 0u);
}

TEST_F(PointMover, AStoppedMovementKeepsItsOffsetAndSendsNothing) {
  start(vector{0.0f, 0.0f, 0.0f}, vector{0.0f, 0.0f, 0.0f});
  const vector target{10.0f, 0.0f, 0.0f};
  pm.move_to(&target, 200.0f);
  // A quarter of the 200 ms has passed, so the offset has come to 10 * 50 / 200 = 2.5.
  advance(50);

  pm.stop();
  const float reached = pm.offset.x;
  EXPECT_NEAR(reached, 2.5f, 1e-3f);
  point_owner.log.clear();
  // This runs past the movement's planned end, so an end event still waiting in the schedule would
  // reach the owner's log.
  advance(300);
  EXPECT_TRUE(point_owner.log.empty());
  EXPECT_EQ(pm.offset.x, reached);
  EXPECT_NEAR(place_now().x, reached, 1e-3f);
}

TEST(PointMoverAlone, AnswersAsAnImmovableBodyAndRefusesAPlaceItLacks) {
  configuration.set_defaults();
  memory_system_init();
  schedule_start();
  owner_probe owner;
  point_mover pm;
  pm.owner = owner.callback();
  pm.init();
  // The record starts at zero, so the -2 can only come from the answer.
  mass_record mass{};
  command get_mass[2] = {command_word(std::int32_t{msg_get_mass}), command_word(&mass)};
  pm.send_to_operator(get_mass);
  EXPECT_EQ(mass.mass, -2.0f);
  // The request goes in allowed, and the mover refuses it by clearing go in the caller's record.
  transform_request request{1, nullptr, {}, nullptr, 0};
  command ask[2] = {command_word(std::int32_t{msg_transform}), command_word(&request)};
  pm.send_to_operator(ask);
  EXPECT_EQ(request.go, 0u);
  vector p;
  EXPECT_REPORT("physics:: point mover:: get_actual_place: Nincs most (még) definiálva a pozició !  \n\n <-  test:: "
                "body(b1) ",
                "physics:: point mover:: Error code: E4534", pm.get_actual_place(&p));
  EXPECT_REPORT("physics:: point mover:: set_to_actual: A pont mozgato nem definialt !  \n\n <-  test:: body(b1) ",
                "physics:: point mover:: Error code: E4212", pm.set_to_actual());
  // The same unknown command is sent by both ways in, and the differing error codes tell which of
  // them reported it.
  command other[1] = {command_word(std::int32_t{msg_room_change_key})};
  EXPECT_REPORT("physics:: point mover:: send_to_operator: Nem kiertekelheto command !  \n\n <-  test:: body(b1) ",
                "physics:: point mover:: Error code: E5037", pm.send_to_operator(other));
  EXPECT_REPORT("physics:: point mover:: operator_mover: Nem kiertekelheto command !  \n\n <-  test:: body(b1) ",
                "physics:: point mover:: Error code: E5131", pm.operator_point.call(other));
  pm.release();
  schedule_stop();
  memory_system_exit();
}

}  // namespace
