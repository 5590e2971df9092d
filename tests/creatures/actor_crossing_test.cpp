// An actor walking across the window between two rooms, each with its own
// floor: it stays on the floor through the crossing.
#include <gtest/gtest.h>

#include "tests/creatures/actor_support.h"
#include "tests/physics/room_grid.h"

namespace actor_test {
namespace {

class two_rooms : public physics_test::physics_fixture {
 protected:
  physics_test::corridor rooms;
  std::vector<room_excluder*> floors;
  void SetUp() override {
    physics_fixture::SetUp();
    rooms.build(2, 100.0f, 100.0f);
    for (int k = 0; k < 2; ++k) {
      room& r = rooms.rooms[k];
      const float x0 = float(k) * 100.0f;
      // The slab's top is at y 0. The two slabs meet at x 100, the window's plane, so the floor
      // has no gap there.
      r.add_piece(physics_test::box_piece({x0, -4.0f, -100.0f}, {x0 + 100.0f, 0.0f, 100.0f}));
      floors.push_back(physics_test::attach_room_excluder(&r));
    }
  }
  void TearDown() override {
    // The excluders are attached to the rooms, so they go first.
    for (room_excluder* x : floors) global_active_control.destroy_element(x);
    rooms.destroy();
    physics_fixture::TearDown();
  }
};

TEST_F(two_rooms, AnActorWalksAcrossTheWindowOnTheFloor) {
  for (float z : {0.0f, 50.0f}) {
    SCOPED_TRACE(z);
    actor_owner o;
    o.start();
    const vector limit{0.3f, 1.0f, 0.3f}, accel{0.002f, 0.0f, 0.002f}, wanted{0.15f, 0.0f, 0.0f};
    o.body.set_speed_maximum(&limit);
    o.body.set_acceleration(&accel);
    o.body.set_bottom_sphere_radius(10.0f);
    o.body.set_top_sphere_radius(8.0f);
    o.body.set_top_sphere_height(30.0f);
    const place start{vector{50.0f, 12.0f, z}, &rooms.rooms[0]};
    o.body.set_position(&start);
    // Time to drop from 12 and settle with the sphere's centre near its radius, 10, before the
    // walk begins.
    advance(1000);
    o.body.set_speed_target(&wanted);
    float lowest = 100.0f;
    // At 0.15 per ms, 800 ms cover at most 120 units: from x 50 the actor passes the window at 100
    // but stays short of the second floor's end at 200.
    for (int ms = 0; ms < 800; ms += 10) {
      advance(10);
      // Sampled at every step, because a dip at the window could be made good again before the
      // walk ends.
      lowest = std::min(lowest, o.position().y);
    }
    EXPECT_GT(o.position().x, 120.0f) << "it crossed";
    EXPECT_EQ(o.body.mover.at.in_room, &rooms.rooms[1]);
    EXPECT_GT(lowest, 9.0f) << "it stayed on the floor";
    o.stop();
  }
}

}  // namespace
}  // namespace actor_test
