// An actor walking diagonally through the corner where four rooms meet,
// and (beside it) across the corner's two windows a little off the corner.
#include <gtest/gtest.h>

#include "tests/creatures/actor_support.h"

namespace actor_test {
namespace {

class four_rooms : public physics_test::physics_fixture {
 protected:
  std::vector<room> rooms;
  std::vector<room_window_record*> windows;
  std::vector<room_excluder*> floors;
  room* at(int i, int j) { return &rooms[std::size_t(j * 2 + i)]; }
  void SetUp() override {
    physics_fixture::SetUp();
    rooms.resize(4);
    for (room& r : rooms) r.init();
    const float y0 = -100.0f, y1 = 160.0f, cell = 100.0f;
    for (int j = 0; j < 2; ++j)
      for (int i = 0; i < 2; ++i) {
        const float x0 = float(i) * cell, z0 = float(j) * cell;
        if (i + 1 < 2) {
          const float x = x0 + cell;
          windows.push_back(physics_test::quad_window(at(i, j), at(i + 1, j), {x, y0, z0}, {x, y0, z0 + cell},
                                                      {x, y1, z0 + cell}, {x, y1, z0}));
        }
        if (j + 1 < 2) {
          const float z = z0 + cell;
          windows.push_back(physics_test::quad_window(at(i, j), at(i, j + 1), {x0, y0, z}, {x0, y1, z},
                                                      {x0 + cell, y1, z}, {x0 + cell, y0, z}));
        }
        at(i, j)->add_piece(physics_test::box_piece({x0, -4.0f, z0}, {x0 + cell, 0.0f, z0 + cell}));
      }
    for (room& r : rooms) {
      r.windows_to_array();
      r.pieces_to_array();
      room_excluder* x = room_excluder::create();
      x->set_room(&r);
      x->do_room_modell_list();
      floors.push_back(x);
    }
  }
  void TearDown() override {
    for (room_excluder* x : floors) global_active_control.destroy_element(x);
    for (room_window_record* w : windows) physics_test::release_quad_window(w);
    for (room& r : rooms) r.release();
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

// Not yet: a path that leaves a room within the moving-out threshold (0.15)
// of a corner of two windows finds neither window (the crossing point lies
// outside both, room_reach.cpp's moving_out_from_room), so the mover keeps
// its room, that room's floor is not under it, and it falls through.
TEST_F(four_rooms, DISABLED_AnActorWalksThroughTheCornerOnTheFloors) {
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
