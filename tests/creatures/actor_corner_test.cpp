// An actor walking diagonally through the corner where four rooms meet,
// and (beside it) across the corner's two windows a little off the corner.
#include <gtest/gtest.h>

#include "tests/creatures/actor_support.h"
#include "tests/physics/room_grid.h"

namespace actor_test {
namespace {

class four_rooms : public physics_test::physics_fixture {
 protected:
  physics_test::room_grid grid;  // 2 x 2 cells of 100, each with its floor
  room* at(int i, int j) { return grid.at(i, j); }
  void SetUp() override {
    physics_fixture::SetUp();
    grid.build(2, 2, 100.0f, true);
  }
  void TearDown() override {
    grid.destroy();
    physics_fixture::TearDown();
  }
};

// Off the corner by a few units the crossings are found and the actor
// stays on the floors.
TEST_F(four_rooms, AnActorWalksPastTheCornerOnTheFloors) {
  for (float dz : {2.0f, -2.0f, 5.0f}) {
    SCOPED_TRACE(dz);
    actor_owner o;
    o.start();
    const vector limit{0.3f, 1.0f, 0.3f}, accel{0.002f, 0.0f, 0.002f}, wanted{0.1f, 0.0f, 0.1f};
    o.body.set_speed_maximum(&limit);
    o.body.set_acceleration(&accel);
    o.body.set_bottom_sphere_radius(10.0f);
    const place start{vector{50.0f, 12.0f, 50.0f + dz}, at(0, 0)};
    o.body.set_position(&start);
    advance(1000);
    o.body.set_speed_target(&wanted);
    float lowest = 100.0f;
    for (int ms = 0; ms < 1000; ms += 10) {
      advance(10);
      lowest = std::min(lowest, o.position().y);
    }
    EXPECT_GT(o.position().x, 140.0f) << "it crossed";
    EXPECT_EQ(o.body.mover.at.in_room, at(1, 1));
    EXPECT_GT(lowest, 9.0f) << "it stayed on the floor";
    o.stop();
  }
}

// Through the corner itself: the point 0.15 beyond either window's plane
// lies outside both windows; the crossing is found all the same, the mover
// takes each room in turn and the floors stay under it.
TEST_F(four_rooms, AnActorWalksThroughTheCornerOnTheFloors) {
  actor_owner o;
  o.start();
  const vector limit{0.3f, 1.0f, 0.3f}, accel{0.002f, 0.0f, 0.002f}, wanted{0.1f, 0.0f, 0.1f};
  o.body.set_speed_maximum(&limit);
  o.body.set_acceleration(&accel);
  o.body.set_bottom_sphere_radius(10.0f);
  const place start{vector{50.0f, 12.0f, 50.0f}, at(0, 0)};
  o.body.set_position(&start);
  advance(1000);
  o.body.set_speed_target(&wanted);
  for (int ms = 0; ms < 1000; ms += 10) advance(10);
  EXPECT_EQ(o.body.mover.at.in_room, at(1, 1));
  EXPECT_GT(o.position().y, 9.0f);
  o.stop();
}

}  // namespace
}  // namespace actor_test
