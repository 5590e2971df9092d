// Bodies that collide: drops onto a floor, bounces, rest, throws at the walls
// of closed rooms, and the linked contact events.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <random>

#include "core/active_control.h"
#include "core/report_capture.h"
#include "tests/physics/excluder_support.h"

namespace physics_test {
namespace {

constexpr float floor_top = 0.0f;

class excluder_world : public physics_fixture {
 protected:
  void TearDown() override {
    for (room_excluder* x : excluders) global_active_control.destroy_element(x);
    excluders.clear();
    rooms.destroy();
    physics_fixture::TearDown();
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

TEST_F(excluder_world, DroppedBodiesLandBounceAndSettle) {
  build(1, 20.0f, 10.0f, false);
  piece* cube = box_piece({-0.5f, -0.5f, -0.5f}, {0.5f, 0.5f, 0.5f});
  const float t = configuration.collision_tolerance();
  for (bool as_box : {false, true}) {
    SCOPED_TRACE(as_box ? "box" : "sphere");
    body b;
    b.start(&rooms.rooms[0], {10.0f, 0.0f, 3.0f}, 0.5f, 0.5f, as_box ? cube : nullptr);
    float lowest = 10.0f;
    int bounces = 0;
    float last_vz = 0.0f;
    for (int ms = 0; ms < 20000; ms += 5) {
      advance(5);
      const vector p = b.position();
      lowest = std::fmin(lowest, p.z - 0.5f);
      ASSERT_GE(p.z - 0.5f, floor_top - t) << "at " << ms << " ms";
      const float vz = b.mover.speed.z;
      if (last_vz < 0.0f && vz > 0.0f) ++bounces;
      last_vz = vz;
    }
    std::printf("lowest %g bounces %d speed %g %g %g state %u z %g\n", lowest, bounces, b.mover.speed.x,
                b.mover.speed.y, b.mover.speed.z, b.ex.rest.state, b.position().z);
    b.stop();
  }
}

}  // namespace
}  // namespace physics_test
