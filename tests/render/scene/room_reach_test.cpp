// Moving out of a room, the swept room reach and the room reach of static
// pieces, on rooms joined by hand-placed windows.
#include <gtest/gtest.h>

#include <set>

#include "core/chain_pool.h"
#include "scene_control_support.h"
#include "scene_support.h"

namespace {

using namespace scene_control_testing;

// Rooms joined by square windows; window k joins rooms[a] and rooms[b], its
// normal pointing into rooms[a].
class RoomReach : public scene_control_test {
 protected:
  // Windows keep pointers into this array, so it is a fixed member that outlives them. Tests name
  // a room by its index.
  room rooms[4];
  // Records the fixture has to give back to the pool, in creation order. That order also decides
  // how finish() lists them in a room.
  std::vector<room_window_record*> made;

  void SetUp() override {
    scene_control_test::SetUp();
    for (room& r : rooms) r.init();
  }
  void TearDown() override {
    // The rooms go first, while the windows they list still exist; then each record's two blocks
    // and the record itself, and the base fixture last.
    for (room& r : rooms) r.release();
    for (room_window_record* w : made) {
      scene_pool_release(w->geometry);
      scene_pool_release(w->edge_planes);
      scene_pool_release(w);
    }
    scene_control_test::TearDown();
  }
  // A window of four corners given in order (the normal from the first three).
  room_window_record* add_window(int a, int b, std::array<vector, 4> corners) {
    // The pool returns raw memory, so the assignment below gives the fields their defaults before
    // any of them is set.
    auto* w = static_cast<room_window_record*>(scene_pool_allocate(1, sizeof(room_window_record)));
    *w = room_window_record{};
    w->room_a = &rooms[a];
    w->room_b = &rooms[b];
    w->vertex_count = 4;
    // Two slots more than there are corners: the corners start at index 2, after the slots kept
    // for the plane data.
    w->geometry = static_cast<vector*>(scene_pool_allocate(6, sizeof(vector)));
    w->edge_planes = static_cast<vector*>(scene_pool_allocate(4, sizeof(vector)));
    for (int k = 0; k < 4; ++k) w->geometry[2 + k] = corners[k];
    // Runs after the count, blocks and corners are set, because the normal is worked out from
    // them.
    w->init();
    made.push_back(w);
    return w;
  }
  // Call once, after the last add_window. Each window is listed in both of its rooms, then the
  // lists become the arrays that the searches run on.
  void finish() {
    for (room_window_record* w : made) {
      w->room_a->add_window(w);
      w->room_b->add_window(w);
    }
    for (room& r : rooms) r.windows_to_array();
  }
  // Plane z = z0, x in [x0, x1], y in [-10, 10]; normal +z.
  room_window_record* z_window(int a, int b, float z0, float x0 = -10.0f, float x1 = 10.0f) {
    // The first edge runs along +x and the second along +y, so their cross product is +z and room
    // a lies above the plane.
    return add_window(a, b, {vector{x0, -10, z0}, vector{x1, -10, z0}, vector{x1, 10, z0}, vector{x0, 10, z0}});
  }
  int index_of(const room* r) const {
    for (int i = 0; i < 4; ++i)
      if (r == &rooms[i]) return i;
    return -1;
  }
};

TEST_F(RoomReach, SphereScaledToDistance100) {
  const vector c{0.0f, 0.0f, 5.0f};
  const float r = 3.0f;
  vector out;
  float out_r;
  // The expected sphere is the input scaled by 25 about the origin. Radius over distance stays
  // 0.6, and the tangent from the origin becomes sqrt(125^2 - 75^2) = 100.
  sphere_to_distance_100(&out, &out_r, &c, &r);
  EXPECT_EQ(out.x, 0.0f);
  EXPECT_EQ(out.y, 0.0f);
  EXPECT_FLOAT_EQ(out.z, 125.0f);
  EXPECT_FLOAT_EQ(out_r, 75.0f);
}

TEST_F(RoomReach, MovingOutFindsTheEarliestWindowWithinItsLimits) {
  // Room 0 lies on +z of the window into room 1 (plane z = 0) and on -x of
  // the window into room 2 (plane x = 20).
  room_window_record* side = add_window(0, 2, {vector{20, -10, -10}, vector{20, -10, 10}, vector{20, 10, 10},
                                               vector{20, 10, -10}});
  // Made second, so room 0 lists it after the side window. Ending at x = 19 still leaves room for
  // the diagonal case, which crosses here at x = 17.15.
  room_window_record* front = z_window(0, 1, 0.0f, -10.0f, 19.0f);
  finish();
  // The table counts depth beyond a window against its normal, so both normals have to point into
  // room 0 for the expected values to hold.
  ASSERT_GT(front->normal()->z, 0.0f);
  ASSERT_LT(side->normal()->x, 0.0f);

  struct move {
    const char* what;
    vector from, to;
    bool closed_front;
    int room;  // -1: none
    float time;
    vector crossing;
  };
  // In the first diagonal case z falls by 13 and is 0.15 beyond the front window after 5.15 / 13 =
  // 0.40 of the move. The side window would be reached at 8.15 / 13 = 0.63, so room 1 wins
  // although its window is listed later.
  const move moves[] = {
      {"0.1 inside, 1.0 straight out: s = 0.25, 0.15 beyond", {0, 0, 0.1f}, {0, 0, -0.9f}, false, 1, 10.25f,
       {0, 0, -0.15f}},
      {"crossing the plane beside the outline", {-15, 0, 0.1f}, {-15, 0, -0.9f}, false, -1, 77.0f, {-15, 0, -0.9f}},
      {"already 0.2 beyond and inside: at t0", {0, 0, -0.2f}, {0, 0, -3.0f}, false, 1, 10.0f, {0, 0, -0.2f}},
      {"exactly at lo (0.15 beyond): at t0", {0, 0, -0.15f}, {0, 0, -3.0f}, false, 1, 10.0f, {0, 0, -0.15f}},
      {"exactly at hi (0.5 beyond): not this window", {0, 0, -0.5f}, {0, 0, -3.0f}, false, -1, 77.0f, {0, 0, -3.0f}},
      {"0.6 beyond: not this window", {0, 0, -0.6f}, {0, 0, -3.0f}, false, -1, 77.0f, {0, 0, -3.0f}},
      {"ending short of lo beyond", {0, 0, 1.0f}, {0, 0, -0.1f}, false, -1, 77.0f, {0, 0, -0.1f}},
      {"closed window", {0, 0, 0.1f}, {0, 0, -0.9f}, true, -1, 77.0f, {0, 0, -0.9f}},
      {"two windows crossed: the earlier one (listed later) wins", {12, 0, 5}, {25, 0, -8}, false, 1,
       10.0f + 5.15f / 13.0f, {12.0f + 13.0f * 5.15f / 13.0f, 0, -0.15f}},
      {"two windows crossed: the side one first", {15, 0, 8}, {25, 0, -2}, false, 2, 10.0f + 5.15f / 10.0f,
       {20.15f, 0, 8.0f - 5.15f}},
  };
  for (const move& m : moves) {
    SCOPED_TRACE(m.what);
    // Set for each case, since the window keeps its state from the case before.
    front->set_open(m.closed_front ? 0 : 1);
    // Room 3 and time 77 are marker values. When no window is crossed, the call has to replace the
    // room with null but leave the time and the target as they were.
    room* out = &rooms[3];
    float time = 77.0f;
    // A copy, because the call moves the target back to the crossing point.
    vector target = m.to;
    const place from{m.from, &rooms[0]};
    // The move lasts from 10 to 11, so the time found is 10 plus the fraction of the path covered.
    scene_control.moving_out_from_room(&out, &time, &from, 10.0f, &target, 11.0f);
    EXPECT_EQ(out ? index_of(out) : -1, m.room);
    EXPECT_NEAR(time, m.time, 1e-5f);
    EXPECT_NEAR(target.x, m.crossing.x, 1e-4f);
    EXPECT_NEAR(target.y, m.crossing.y, 1e-4f);
    EXPECT_NEAR(target.z, m.crossing.z, 1e-4f);
  }
}

// Room 0 (x < 10, z > 0) with a window into room 1 in the plane z = 0 and
// one into room 2 in the plane x = 10 that meet at the corner x = 10, z = 0.
// A path through the corner or just beside it is 0.15 beyond either plane
// outside that window's outline, yet it leaves through one of them.
TEST_F(RoomReach, MovingOutThroughTheCornerOfTwoWindows) {
  z_window(0, 1, 0.0f, -10.0f, 10.0f);
  add_window(0, 2, {vector{10, -10, 0}, vector{10, -10, 20}, vector{10, 10, 20}, vector{10, 10, 0}});
  finish();
  struct move {
    const char* what;
    vector from, to;
    std::set<int> rooms;  // the rooms that count as right
    float time;
  };
  // Each axis changes by 2. From x = 9 the path is 0.15 beyond the side plane after 1.15 / 2 =
  // 0.575. In the second case z is then -0.1, just off the side window's outline, and room 2 is
  // still the answer.
  const move moves[] = {
      {"through the corner", {9, 0, 1}, {11, 0, -1}, {1, 2}, 10.575f},
      {"beside it through the side window", {9, 0, 1.05f}, {11, 0, -0.95f}, {2}, 10.575f},
      {"beside it through the front window", {8.95f, 0, 1}, {10.95f, 0, -1}, {1}, 10.575f},
      {"0.5 beyond the side window's far edge: through neither", {9, 0, 20.5f}, {11, 0, 20.5f}, {-1}, 77.0f},
  };
  for (const move& m : moves) {
    SCOPED_TRACE(m.what);
    room* out = &rooms[3];
    float time = 77.0f;
    vector target = m.to;
    const place from{m.from, &rooms[0]};
    scene_control.moving_out_from_room(&out, &time, &from, 10.0f, &target, 11.0f);
    EXPECT_EQ(m.rooms.count(out ? index_of(out) : -1), 1u) << (out ? index_of(out) : -1);
    EXPECT_NEAR(time, m.time, 1e-5f);
  }
}

// Two windows side by side in the plane z = 0: a path that crosses the
// first just beside their common edge leaves through it, not through the
// neighbour within 0.15 of its outline listed after it.
TEST_F(RoomReach, MovingOutBesideTheEdgeOfTwoWindowsInOnePlane) {
  z_window(0, 1, 0.0f, -10.0f, 10.0f);
  z_window(0, 2, 0.0f, 10.0f, 30.0f);
  finish();
  // Both paths run 0.05 from the common edge at x = 10, so each is within 0.15 of both outlines
  // and the side of the edge has to decide.
  for (const float x : {9.95f, 10.05f}) {
    SCOPED_TRACE(x);
    room* out = nullptr;
    float time = 77.0f;
    vector target{x, 0, -1};
    const place from{{x, 0, 1}, &rooms[0]};
    scene_control.moving_out_from_room(&out, &time, &from, 10.0f, &target, 11.0f);
    EXPECT_EQ(out ? index_of(out) : -1, x < 10.0f ? 1 : 2);
    EXPECT_NEAR(time, 10.575f, 1e-5f);
  }
}

TEST_F(RoomReach, MovingOutRefusesAPlaceWithoutRoomOrTarget) {
  finish();
  room* out = nullptr;
  float time = 0.0f;
  vector target{0, 0, 0};
  const place nowhere{{0, 0, 0}, nullptr};
  // The call runs in a child process that exits with code 1 and prints the message, so the fixture
  // here stays usable for the second check.
  EXPECT_EXIT(scene_control.moving_out_from_room(&out, &time, &nowhere, 0.0f, &target, 1.0f),
              testing::ExitedWithCode(1), "scene_control::moving_out_from_room: A szoba pointere nulla !");
  // With a valid room the first check passes, and the null target is what ends the process.
  const place here{{0, 0, 0}, &rooms[0]};
  EXPECT_EXIT(scene_control.moving_out_from_room(&out, &time, &here, 0.0f, nullptr, 1.0f), testing::ExitedWithCode(1),
              "select moving out/build_select_rooms_local: A celpozicio pointere nulla !");
}

TEST_F(RoomReach, SweepLinksTheRoomsThatTheMovingSpherePasses) {
  // 0 -(z = 0)- 1 -(z = -50)- 2; room 3 beside room 0 through a closed window.
  z_window(0, 1, 0.0f);
  z_window(1, 2, -50.0f);
  room_window_record* shut = add_window(0, 3, {vector{30, -10, -10}, vector{30, -10, 10}, vector{30, 10, 10},
                                               vector{30, 10, -10}});
  shut->set_open(0);
  finish();
  struct sweep {
    const char* what;
    vector from, to;
    float radius;
    std::int32_t n;
    std::set<int> linked;
  };
  // The starting room 0 is not expected among the linked rooms in any case. A window links the
  // room behind it when the sphere comes within its radius of it, even without crossing: moving
  // from z = 0.8 to 0.9 with radius 1 links room 1.
  const sweep sweeps[] = {
      {"through the first window", {0, 0, 5}, {0, 0, -5}, 1.0f, 2, {1}},
      {"through both windows", {0, 0, 5}, {0, 0, -60}, 1.0f, 2, {1, 2}},
      {"ending short of the plane by more than r", {0, 0, 5}, {0, 0, 2}, 1.0f, 2, {}},
      {"a long move on one side of the plane", {-100, 0, 3}, {100, 0, 3}, 1.0f, 2, {}},
      {"starting within r of the plane", {0, 0, 0.8f}, {0, 0, 0.9f}, 1.0f, 2, {1}},
      {"crossing the plane far from the window", {50, 0, 5}, {50, 0, -5}, 1.0f, 2, {}},
      {"towards the closed window", {0, 0, 5}, {60, 0, 5}, 1.0f, 2, {}},
      {"point index -1 links nothing", {0, 0, 5}, {0, 0, -60}, 1.0f, -1, {}},
  };
  for (const sweep& s : sweeps) {
    SCOPED_TRACE(s.what);
    connect_point mover;
    mover.init(&empty_connect_handler);
    const place from{s.from, &rooms[0]};
    room_reach_sweep(s.n, &mover, &from, s.radius, &s.to);
    std::set<int> linked;
    // Looks at all points of each connector, so a link made under an index other than the one
    // asked for is caught too.
    for (int i = 0; i < 4; ++i)
      for (int p = 0; p < connector8::point_count; ++p)
        if (rooms[i].connector.points[p].is_connected()) {
          linked.insert(i);
          EXPECT_EQ(p, s.n) << "room " << i;
        }
    EXPECT_EQ(linked, s.linked);
    for (room& r : rooms) {
      // The search has to leave its visit marks at zero, as the next case uses the same rooms.
      EXPECT_EQ(r.visit, 0u);
      // Links are cut on both sides before the local mover goes out of scope; any left over would
      // also count in the next case.
      r.connector.disconnect_all();
    }
    mover.disconnect_all();
  }
}

TEST_F(RoomReach, StaticPieceEntersEveryRoomItsVerticesReach) {
  z_window(0, 1, 0.0f);
  z_window(1, 2, -50.0f);
  finish();
  struct placed {
    const char* what;
    vector at;
    std::set<int> rooms;
  };
  // Unlike the sweep, the piece's own room is in each expected set. The limit is 0.5 from the
  // window's plane: a lowest corner at 0.4 adds room 1, one at 0.6 does not. Room 2, behind z =
  // -50, is out of reach.
  const placed cases[] = {
      {"all vertices more than 0.5 inside", {-1, -1, 1.0f}, {0}},
      {"a corner within 0.5 of the window's plane", {-1, -1, 0.4f}, {0, 1}},
      {"every corner 0.6 or more inside", {-1, -1, 0.6f}, {0}},
      {"straddling the window", {-1, -1, -0.5f}, {0, 1}},
  };
  for (const placed& c : cases) {
    SCOPED_TRACE(c.what);
    piece* p = make_piece(cube_vertices(2.0f), cube_faces(), {{0, 6}});
    ASSERT_EQ(p->build_geometry(), 1);
    p->place.position = c.at;
    // The search for further rooms starts from this room, so it is set along with the position
    // before the call.
    p->in_room = &rooms[0];
    room_reach_sphere(p);
    std::set<int> in;
    for (int i = 0; i < 4; ++i)
      if (rooms[i].piece_count) in.insert(i);
    EXPECT_EQ(in, c.rooms);
    for (room& r : rooms) {
      EXPECT_EQ(r.visit, 0u);
      // A room the piece did not enter has no chain to clear. The count is kept apart from the
      // chain and is reset separately.
      if (r.piece_chain != empty_chain) scene_control.chains.clear(&r.piece_chain);
      r.piece_count = 0;
    }
    // Destroyed after the room chains are emptied, so no room still lists the piece.
    p->destroy();
  }
}

}  // namespace
