#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <random>
#include <set>
#include <vector>

#include "core/report_capture.h"
#include "render/scene/camera.h"
#include "render/scene/room.h"
#include "render/scene/scene_control.h"
#include "scene_support.h"

namespace {

// A window record with its blocks from the scene pool, as the loader makes it.
room_window_record* make_window(const std::vector<vector>& vertices, room* a, room* b) {
  auto* w = static_cast<room_window_record*>(scene_pool_allocate(1, sizeof(room_window_record)));
  *w = room_window_record{};
  w->vertex_count = std::uint32_t(vertices.size());
  w->geometry = static_cast<vector*>(scene_pool_allocate(std::int64_t(vertices.size()) + 2, sizeof(vector)));
  w->edge_planes = static_cast<vector*>(scene_pool_allocate(std::int64_t(vertices.size()), sizeof(vector)));
  for (std::size_t i = 0; i < vertices.size(); ++i) w->geometry[2 + i] = vertices[i];
  w->room_a = a;
  w->room_b = b;
  w->init();
  return w;
}
void free_window(room_window_record* w) {
  scene_pool_release(w->geometry);
  scene_pool_release(w->edge_planes);
  scene_pool_release(w);
}

// A scene of rooms and the windows between them.
struct scene_rooms {
  std::vector<room> rooms;
  std::vector<room_window_record*> windows;

  explicit scene_rooms(std::size_t n) : rooms(n) {
    for (room& r : rooms) r.init();
  }
  room_window_record* join(std::size_t a, std::size_t b, const std::vector<vector>& vertices) {
    room_window_record* w = make_window(vertices, &rooms[a], &rooms[b]);
    rooms[a].add_window(w);
    rooms[b].add_window(w);
    windows.push_back(w);
    return w;
  }
  void finish() {
    for (room& r : rooms) r.windows_to_array();
  }
  void release() {
    for (room& r : rooms) r.release();
    for (room_window_record* w : windows) free_window(w);
  }
};

// The square window x = X, 0 <= y, z <= 1, its normal pointing to -x (room A lies at x < X).
std::vector<vector> wall_at(float x) { return {{x, 0.0f, 0.0f}, {x, 0.0f, 1.0f}, {x, 1.0f, 1.0f}, {x, 1.0f, 0.0f}}; }

// The number of peers of a point.
int peer_count(connect_point* point) {
  if (point->link == unconnected_link()) return 0;
  if (point->link & 2) return 1;
  int n = 0;
  for (std::uintptr_t* slot = connect_chain::first_peer(point->link); slot;
       slot = connect_chain::next_peer(point->link, slot))
    ++n;
  return n;
}

struct unit_point {
  connect_point point;
  unit_point() { point.init(null_handler); }
};

using RoomWindowTest = scene_test;

TEST_F(RoomWindowTest, BuildPlaneGivesNormalInwardEdgePlanesCentreAndRadius) {
  room_window_record* w = make_window({{5, 0, 0}, {5, 0, 2}, {5, 2, 2}, {5, 2, 0}}, nullptr, nullptr);
  EXPECT_EQ(w->normal()->x, -1.0f);
  EXPECT_EQ(w->normal()->y, 0.0f);
  EXPECT_EQ(w->normal()->z, 0.0f);
  EXPECT_EQ(w->centre()->x, 5.0f);
  EXPECT_EQ(w->centre()->y, 1.0f);
  EXPECT_EQ(w->centre()->z, 1.0f);
  EXPECT_FLOAT_EQ(w->radius, std::sqrt(2.0f));
  const vector inward[4] = {{0, 1, 0}, {0, 0, -1}, {0, -1, 0}, {0, 0, 1}};
  for (int i = 0; i < 4; ++i) {
    EXPECT_NEAR(w->edge_planes[i].x, inward[i].x, 1e-6f) << i;
    EXPECT_NEAR(w->edge_planes[i].y, inward[i].y, 1e-6f) << i;
    EXPECT_NEAR(w->edge_planes[i].z, inward[i].z, 1e-6f) << i;
  }
  free_window(w);

  room_window_record* line = make_window({{0, 0, 0}, {1, 1, 1}, {2, 2, 2}}, nullptr, nullptr);
  EXPECT_EQ(line->normal()->x, 1.0f);
  EXPECT_EQ(line->normal()->y, 0.0f);
  EXPECT_EQ(line->normal()->z, 0.0f);
  free_window(line);
}

TEST_F(RoomWindowTest, PointTestIsThePrismOverThePolygonWithItsSidesInside) {
  room_window_record* w = make_window({{5, 0, 0}, {5, 0, 2}, {5, 2, 2}, {5, 2, 0}}, nullptr, nullptr);
  struct row {
    vector p;
    std::int32_t inside;
    float distance;
    const char* what;
  };
  const row rows[] = {
      {{5, 1, 1}, 1, 0.0f, "centre"},
      {{5, 0, 1}, 1, 0.0f, "on an edge"},
      {{5, 0, 0}, 1, 0.0f, "on a corner"},
      {{5, -0.5f, 1}, 0, 0.0f, "beside an edge"},
      {{5, 1, 2.25f}, 0, 0.0f, "beside the opposite edge"},
      {{100, 1, 1}, 1, -95.0f, "far behind, inside the prism"},
      {{-3, 1.5f, 0.5f}, 1, 8.0f, "in front, inside the prism"},
      {{-3, 3, 3}, 0, 8.0f, "in front, outside"},
  };
  for (const row& r : rows) {
    EXPECT_EQ(w->contains_point(&r.p), r.inside) << r.what;
    EXPECT_EQ(w->plane_distance(0, &r.p), r.distance) << r.what;
  }
  free_window(w);
}

TEST_F(RoomWindowTest, SphereViewTestRejectsOnlySpheresWhollyOutsideAPlaneTouchingIncluded) {
  // A camera-space window x, y in [-3, 3] at z = 4 facing the eye, planes
  // through the eye: the left plane's unit normal is (-0.8, 0, -0.6), so a
  // sphere at (-5, 0, 5) lies 1 outside it.
  room_window_record* w = make_window({{-3, -3, 4}, {-3, 3, 4}, {3, 3, 4}, {3, -3, 4}}, nullptr, nullptr);
  w->view_geometry = w->geometry;
  w->view_edge_planes = static_cast<vector*>(scene_frame_allocate(&frame, 4, sizeof(vector)));
  w->flags = room_window_record::side_a;
  w->build_view_edge_planes(&vector::origin);
  struct row {
    vector c;
    float r;
    std::int32_t seen;
    const char* what;
  };
  const row rows[] = {
      {{0, 0, 10}, 0.5f, 1, "straight through"},
      {{-5, 0, 5}, 1.0f, 0, "touching the left plane from outside"},
      {{-5, 0, 5}, 1.25f, 1, "reaching over the left plane"},
      {{-5, 0, 5}, 0.75f, 0, "outside the left plane"},
      {{5, 0, 5}, 1.0f, 0, "touching the right plane"},
      {{0, 5, 5}, 1.25f, 1, "reaching over the top plane"},
      {{0, -5, 5}, 1.0f, 0, "touching the bottom plane"},
      {{0, 0, -1.5f}, 1.0f, 0, "behind the eye, touching the tolerance plane"},
      {{0, 0, -1.25f}, 1.0f, 1, "behind the eye within the tolerance"},
      {{0, 0, 2}, 0.25f, 1, "between the eye and the window"},
  };
  for (const row& r : rows) EXPECT_EQ(w->sphere_in_view(&r.c, r.r), r.seen) << r.what;

  // Random spheres against the distances computed in double precision.
  std::mt19937 random(7);
  std::uniform_real_distribution<float> coordinate(-12.0f, 12.0f), size(0.1f, 4.0f);
  const double planes[4][3] = {{-0.8, 0, -0.6}, {0, 0.8, -0.6}, {0.8, 0, -0.6}, {0, -0.8, -0.6}};
  int seen = 0, checked = 0;
  while (checked < 2000) {
    const vector c{coordinate(random), coordinate(random), coordinate(random)};
    const float r = size(random);
    double worst = c.z * -1.0 - 0.5 - r;  // >= 0: wholly behind the tolerance plane
    for (const auto& n : planes) worst = std::fmax(worst, n[0] * c.x + n[1] * c.y + n[2] * c.z - r);
    if (std::fabs(worst) < 1e-3) continue;
    ++checked;
    const std::int32_t expected = worst < 0.0 ? 1 : 0;
    seen += expected;
    ASSERT_EQ(w->sphere_in_view(&c, r), expected) << c.x << " " << c.y << " " << c.z << " r " << r;
  }
  EXPECT_GT(seen, 100);
  free_window(w);
}

// The view test one edge plane at a time, as the edge planes are defined: a
// sphere is rejected wholly behind the tolerance plane or when d >= 0 and
// |plane|^2 r^2 <= d^2 for some edge plane (d the centre's product with it).
std::int32_t sphere_in_view_plane_by_plane(const room_window_record* w, const vector* c, float r) {
  const float s = (w->flags & room_window_record::side_a) ? 1.0f : -1.0f;
  const vector q{s * c->x, s * c->y, s * c->z};
  if (vector::dot(&q, &w->view_geometry[0]) - scene_frame.window_tolerance >= r) return 0;
  for (std::uint32_t i = 0; i < w->vertex_count; ++i) {
    const vector* plane = &w->view_edge_planes[i];
    const float d = vector::dot(&q, plane);
    if (d >= 0.0f && vector::dot(plane, plane) * (r * r) <= d * d) return 0;
  }
  return 1;
}

TEST_F(RoomWindowTest, SphereViewTestTakesEveryEdgePlaneOfWindowsOfAnySize) {
  // Windows of 3 to 9 vertices (the planes go four at a time, the rest one
  // at a time), both sides, the eye in the window's plane (every edge plane
  // the normal) and a doubled vertex (a zero edge plane, which rejects every
  // sphere). Spheres anywhere, and spheres touching one edge plane exactly:
  // the same answer as the plane-by-plane test.
  std::mt19937 random(11);
  std::uniform_real_distribution<float> coordinate(-12.0f, 12.0f), size(0.1f, 4.0f);
  int seen = 0, rejected = 0;
  for (std::uint32_t n = 3; n <= 9; ++n) {
    std::vector<vector> vertices;
    for (std::uint32_t i = 0; i < n; ++i) {
      const float a = 6.2831853f * float(i) / float(n);
      vertices.push_back({3.0f * std::cos(a), -3.0f * std::sin(a), 4.0f});
    }
    room_window_record* w = make_window(vertices, nullptr, nullptr);
    w->view_geometry = w->geometry;
    w->view_edge_planes = static_cast<vector*>(scene_frame_allocate(&frame, n, sizeof(vector)));
    for (int form = 0; form < 4; ++form) {
      SCOPED_TRACE(testing::Message() << n << " vertices, form " << form);
      w->flags = form == 1 ? 0 : room_window_record::side_a;
      if (form == 2) {
        for (std::uint32_t i = 0; i < n; ++i) w->view_edge_planes[i] = *w->normal();
      } else {
        w->build_view_edge_planes(&vector::origin);
      }
      if (form == 3) w->view_edge_planes[n - 1] = vector{0.0f, 0.0f, 0.0f};
      for (int k = 0; k < 400; ++k) {
        vector c{coordinate(random), coordinate(random), coordinate(random)};
        float r = size(random);
        if (k % 2) {
          // On the far side of one edge plane, as far from it as the radius.
          const vector* plane = &w->view_edge_planes[std::uint32_t(k) % n];
          const float s = (w->flags & room_window_record::side_a) ? 1.0f : -1.0f;
          const vector q{s * c.x, s * c.y, s * c.z};
          r = std::fabs(vector::dot(&q, plane)) / std::sqrt(vector::dot(plane, plane));
          if (!(r > 0.0f && r < 100.0f)) r = size(random);
        }
        const std::int32_t expected = sphere_in_view_plane_by_plane(w, &c, r);
        (expected ? seen : rejected) += 1;
        ASSERT_EQ(w->sphere_in_view(&c, r), expected) << c.x << " " << c.y << " " << c.z << " r " << r;
      }
    }
    free_window(w);
  }
  EXPECT_GT(seen, 500);
  EXPECT_GT(rejected, 500);
}

TEST_F(RoomWindowTest, LoadedWindowsNeedThreeVertices) {
  for (std::int64_t count : {0, 1, 2, -1})
    EXPECT_REPORT(scene_report("load_room_window_chunk: Nulla a szoba ablak vertex szam !").c_str(),
                  scene_code("E3044").c_str(), room_window_record::check_vertex_count(count));
  room_window_record::check_vertex_count(3);
  EXPECT_REPORT(scene_report("load_room_window_chunk: Nulla a szoba ablak vertex szam !").c_str(),
                scene_code("E3044").c_str(), make_window({{0, 0, 0}, {1, 0, 0}}, nullptr, nullptr));
}

TEST_F(RoomWindowTest, OtherRoomIsBUnlessSeenFromB) {
  room a{}, b{}, c{};
  room_window_record w{};
  w.room_a = &a;
  w.room_b = &b;
  EXPECT_EQ(w.other_room(&a), &b);
  EXPECT_EQ(w.other_room(&b), &a);
  EXPECT_EQ(w.other_room(&c), &a);
  w.set_open(0);
  EXPECT_EQ(w.flags, room_window_record::closed);
  w.set_open(1);
  EXPECT_EQ(w.flags, 0u);
}

TEST_F(RoomWindowTest, LoadingListsBecomeArraysInTheSceneOrder) {
  room r{};
  r.init();
  piece* pieces[20];
  for (int i = 0; i < 20; ++i) {
    pieces[i] = reinterpret_cast<piece*>(std::uintptr_t(0x1000 + 16 * i));
    r.add_piece(pieces[i]);
  }
  r.pieces_to_array();
  r.windows_to_array();  // none: no array
  ASSERT_EQ(r.piece_count, 20u);
  EXPECT_EQ(r.piece_chain, empty_chain);
  EXPECT_EQ(r.windows, nullptr);
  for (int i = 0; i < 20; ++i) EXPECT_EQ(r.pieces[i], pieces[i]) << i;
  r.release();
  EXPECT_EQ(pool.get_free_size(), pool_free_at_start);
}

// A corridor of cells along x with random walls, some windows closed: the
// search links exactly the cells that the sphere reaches through open windows.
TEST_F(RoomWindowTest, SphereSearchLinksExactlyTheRoomsTheSphereReachesThroughOpenWindows) {
  std::mt19937 random(11);
  std::uniform_real_distribution<float> unit(0.0f, 1.0f);
  for (int layout = 0; layout < 20; ++layout) {
    const int cells = 3 + layout % 8;
    std::vector<float> wall(cells + 1);
    wall[0] = 0.0f;
    for (int i = 1; i <= cells; ++i) wall[i] = wall[i - 1] + 0.25f + 2.0f * unit(random);
    scene_rooms scene(cells);
    for (int i = 1; i < cells; ++i) scene.join(i - 1, i, wall_at(wall[i]));
    scene.finish();
    for (int trial = 0; trial < 40; ++trial) {
      std::vector<bool> open(cells, true);  // open[i]: the wall between i - 1 and i
      for (int i = 1; i < cells; ++i) {
        open[i] = unit(random) > 0.3f;
        scene.windows[i - 1]->set_open(open[i] ? 1 : 0);
      }
      const float x = wall[cells] * unit(random);
      const float r = 3.0f * unit(random);
      int start = 0;
      while (start + 1 < cells && x >= wall[start + 1]) ++start;
      // Away from ties between float and double.
      bool tie = false;
      for (int i = 0; i <= cells; ++i) tie = tie || std::fabs(std::fabs(double(x) - wall[i]) - r) < 1e-4;
      if (tie) continue;

      std::vector<bool> expected(cells, false);
      for (int j = 0; j < cells; ++j) {
        if (j == start) continue;
        const double gap = j > start ? wall[j] - double(x) : double(x) - wall[j + 1];
        bool through = true;
        for (int i = std::min(j, start) + 1; i <= std::max(j, start); ++i) through = through && open[i];
        expected[j] = through && gap <= r;
      }

      unit_point unit_a;
      const place at{{x, unit(random), unit(random)}, &scene.rooms[start]};
      connect_to_rooms_in_sphere(3, &unit_a.point, &at, r);
      int linked = 0;
      for (int j = 0; j < cells; ++j) {
        const bool is = scene.rooms[j].connector.points[3].is_connected() != 0;
        EXPECT_EQ(is, expected[j]) << "layout " << layout << " trial " << trial << " room " << j << " x " << x
                                   << " r " << r;
        linked += is;
        EXPECT_EQ(scene.rooms[j].visit, 0u);
      }
      EXPECT_EQ(peer_count(&unit_a.point), linked);
      unit_a.point.disconnect_all();
      for (room& rm : scene.rooms) rm.connector.points[3].reset();
    }
    scene.release();
  }
}

TEST_F(RoomWindowTest, SphereSearchInACycleVisitsEachRoomOnceAndClosingAWindowCutsTheRoomsBehindIt) {
  // Three rooms around the origin, each pair joined by a window through the origin region.
  scene_rooms scene(5);
  scene.join(0, 1, wall_at(0.5f));
  // In the sphere's plane but far beside it: its bounding sphere is not reached.
  scene.join(0, 4, {{0.5f, 50, 0}, {0.5f, 50, 1}, {0.5f, 51, 1}, {0.5f, 51, 0}});
  scene.join(1, 2, wall_at(0.6f));
  scene.join(2, 0, wall_at(0.7f));
  room_window_record* far = scene.join(2, 3, wall_at(0.8f));
  scene.finish();
  unit_point u;
  const place at{{0.5f, 0.5f, 0.5f}, &scene.rooms[0]};
  connect_to_rooms_in_sphere(1, &u.point, &at, 1.0f);
  EXPECT_EQ(peer_count(&u.point), 3);
  EXPECT_EQ(scene.rooms[0].connector.points[1].is_connected(), 0);
  for (int j = 1; j < 4; ++j) EXPECT_EQ(peer_count(&scene.rooms[j].connector.points[1]), 1) << j;
  EXPECT_EQ(scene.rooms[4].connector.points[1].is_connected(), 0);
  u.point.disconnect_all();
  for (room& rm : scene.rooms) rm.connector.points[1].reset();

  far->set_open(0);
  connect_to_rooms_in_sphere(1, &u.point, &at, 1.0f);
  EXPECT_EQ(peer_count(&u.point), 2);
  EXPECT_EQ(scene.rooms[3].connector.points[1].is_connected(), 0);
  u.point.disconnect_all();
  for (room& rm : scene.rooms) rm.connector.points[1].reset();

  // A radius that reaches no window, and n = -1, link nothing.
  const place away{{-5.0f, 0.5f, 0.5f}, &scene.rooms[0]};
  connect_to_rooms_in_sphere(1, &u.point, &away, 1.0f);
  connect_to_rooms_in_sphere(-1, &u.point, &at, 1.0f);
  EXPECT_EQ(peer_count(&u.point), 0);
  for (room& rm : scene.rooms) EXPECT_EQ(rm.visit, 0u);
  scene.release();
}

// The camera at the origin looking along +z, clip rectangle 640 x 480, in
// room 0 of `rooms` rooms; windows are laid as the traversal lays them.
class camera_windows_test : public scene_test {
 protected:
  explicit camera_windows_test(std::size_t rooms) : scene{rooms} {}
  void SetUp() override {
    scene_test::SetUp();
    cam.init();
    cam.set_rectangle_clip(-320, -240, 320, 240, 320, 240);
    cam.in_room = &scene.rooms[0];
    cam.insert_to_room();
    room_window_record* clip = cam.get_room_window();
    clip->view_edge_planes = static_cast<vector*>(scene_frame_allocate(&frame, 4, sizeof(vector)));
    const vector behind{0.0f, 0.0f, -0.5f};
    clip->build_view_edge_planes(&behind);
    clip->build_view_cone();
    scene_frame.active_camera = &cam;
    scene_frame.camera_room = &scene.rooms[0];
    scene_frame.camera_clip_window = clip;
  }
  void TearDown() override {
    scene.release();
    frame.free_to_mark(frame_start);
    scene_test::TearDown();
  }
  // A window facing the eye at depth z, x in [x0, x1] and y in [y0, y1],
  // passed from room `from` into room `to`.
  room_window_record* enter(std::size_t from, std::size_t to, float x0, float x1, float y0, float y1, float z) {
    room_window_record* w = scene.join(from, to, {{x0, y0, z}, {x0, y1, z}, {x1, y1, z}, {x1, y0, z}});
    w->view_geometry = w->geometry;
    w->view_edge_planes = static_cast<vector*>(scene_frame_allocate(&frame, 4, sizeof(vector)));
    w->build_view_edge_planes(&vector::origin);
    w->build_view_cone();
    w->flags = room_window_record::side_a;
    w->view_link = scene.rooms[to].view_windows;
    scene.rooms[to].view_windows = w;
    w->onward_link = scene.rooms[from].onward_windows;
    scene.rooms[from].onward_windows = w;
    return w;
  }
  // A sphere asked about in room `in`, and whether it is seen.
  struct sphere_query {
    std::size_t in;
    vector c;
    float r;
    std::int32_t seen;
    const char* what;
  };
  scene_rooms scene;
  camera cam;
};

// Room 1 seen through window A (z = 10, x in [-2, 2]) and window B
// (z = 10, x in [6, 10]), both entered from room 0.
class SphereVisibilityTest : public camera_windows_test {
 protected:
  SphereVisibilityTest() : camera_windows_test(3) {}
  void SetUp() override {
    camera_windows_test::SetUp();
    a = enter(0, 1, -2.0f, 2.0f, -2.0f, 2.0f, 10.0f);
    b = enter(0, 1, 6.0f, 10.0f, -2.0f, 2.0f, 10.0f);
  }
  std::int32_t visible(std::size_t in, vector c, float r) {
    vector cone;
    float cone_r;
    sphere_to_distance_100(&cone, &cone_r, &c, &r);
    return scene.rooms[in].is_sphere_visible(&c, r, &cone, cone_r);
  }
  room_window_record* a = nullptr;
  room_window_record* b = nullptr;
};

TEST_F(SphereVisibilityTest, SpheresAreSeenThroughAnyWindowOfTheirRoomsViewList) {
  const sphere_query rows[] = {
      {1, {0, 0, 20}, 1.0f, 1, "behind window A"},
      {1, {16, 0, 20}, 1.0f, 1, "behind window B only (the newest of the list)"},
      {1, {8, 0, 20}, 0.5f, 0, "between the two windows' cones"},
      {1, {0, 30, 20}, 1.0f, 0, "above both"},
      {0, {0, 0, 20}, 1.0f, 1, "in the camera's room: the clip window alone"},
      {0, {8, 0, 20}, 0.5f, 1, "in the camera's room beside the windows"},
      {0, {0, 0, -20}, 1.0f, 0, "behind the camera"},
      {2, {0, 0, 20}, 1.0f, 0, "a room without a view list"},
  };
  // Twice: the rooms that one query has searched are searched again by the next.
  for (int pass = 0; pass < 2; ++pass)
    for (const sphere_query& r : rows) EXPECT_EQ(visible(r.in, r.c, r.r), r.seen) << r.what << ", pass " << pass;
}

TEST_F(SphereVisibilityTest, TheWalkEndsInCyclesOfViewLists) {
  // Room 2 entered from room 1 and room 1 from room 2 (never made by one
  // traversal, but the walk must end): a sphere in room 2 whose path only
  // leads through the cycle is not seen, neither by the next query.
  room_window_record* loop = enter(2, 1, -2.0f, 2.0f, -2.0f, 2.0f, 10.0f);
  room_window_record* back = enter(1, 2, -2.0f, 2.0f, -2.0f, 2.0f, 10.0f);
  scene.rooms[1].view_windows = back;  // room 1 now only reached from room 2
  back->view_link = nullptr;
  (void)loop;
  // The same the other way (the search goes out from the camera's room):
  // room 0 leads to room 1 and room 1 back to room 0 through window A, and
  // neither ever into room 2.
  scene.rooms[0].onward_windows = a;
  a->onward_link = nullptr;
  scene.rooms[1].onward_windows = a;
  scene.rooms[2].onward_windows = nullptr;
  EXPECT_EQ(visible(2, {0, 0, 20}, 1.0f), 0);
  vector c{0, 0, 20}, cone;
  float r = 1.0f, cone_r;
  sphere_to_distance_100(&cone, &cone_r, &c, &r);
  EXPECT_EQ(scene.rooms[2].is_sphere_visible_through_windows(&c, r, &cone, cone_r), 0);
  EXPECT_EQ(visible(2, {0, 0, 20}, 1.0f), 0);
}

// Each query marks the rooms it searches with a stamp of its own, from a
// counter. When the counter wraps, the active scene's rooms forget their
// stamps first: a room stamped long ago with the first stamp after the wrap
// is searched again (it would look searched already and hide the sphere).
TEST_F(SphereVisibilityTest, TheQueryStampWrapsWithoutHidingRooms) {
  scene_record record{};
  record.room_count = std::uint32_t(scene.rooms.size());
  record.rooms = scene.rooms.data();
  scene_record* saved = scene_control.active_scene;
  scene_control.active_scene = &record;
  room_set_last_search(UINTPTR_MAX);
  // The search goes out from the camera's room (room 0) to the sphere's.
  scene.rooms[0].searched = 1;
  scene.rooms[1].searched = 1;
  EXPECT_EQ(visible(1, {0, 0, 20}, 1.0f), 1);
  EXPECT_EQ(scene.rooms[0].searched, 1u) << "the first stamp after the wrap";
  EXPECT_EQ(visible(1, {0, 0, 20}, 1.0f), 1);
  // A scene made active forgets the stamps of its rooms as well.
  scene.rooms[1].searched = 3;
  room_set_last_search(2);
  scene_control.active_scene = nullptr;
  scene_control.set_scene(&record);
  EXPECT_EQ(scene.rooms[1].searched, 0u);
  EXPECT_EQ(visible(1, {0, 0, 20}, 1.0f), 1);
  scene_control.active_scene = saved;
}

// The whole search as the visibility test is defined: the camera clip test
// and, outside the camera's room, a path of windows of the onward lists from
// the camera's room into the sphere's room, each of which shows the sphere.
std::int32_t seen_by_whole_search(room* in, const vector* c, float r) {
  vector cone;
  float cone_r;
  sphere_to_distance_100(&cone, &cone_r, c, &r);
  if (!sphere_in_camera_view(c, r, &cone, cone_r)) return 0;
  std::set<const room*> searched{scene_frame.camera_room};
  std::vector<room*> open{scene_frame.camera_room};
  if (in == scene_frame.camera_room) return 1;
  while (!open.empty()) {
    room* from = open.back();
    open.pop_back();
    for (room_window_record* w = from->onward_windows; w; w = w->onward_link) {
      if (!sphere_overlap(&w->view_cone_centre, &w->view_cone_radius, &cone, &cone_r)) continue;
      if (!w->sphere_in_view(c, r)) continue;
      room* next = w->other_room(from);
      if (next == in) return 1;
      if (next && searched.insert(next).second) open.push_back(next);
    }
  }
  return 0;
}

// Rooms entered as a traversal enters them (each window in the onward list
// of the room it leaves and the view list of the room it enters): room 1
// from the camera's room 0 through A (x in [-2, 2]) and B (x in [6, 10]),
// both at z = 10; room 2 from room 1 through C (z = 20, x in [-2, 24]),
// room 3 from room 2 through D (z = 30, x in [-1, 1]); room 4 from room 0
// through E (z = 10, x in [-10, -6]), room 5 from room 4 through F (z = 20,
// x in [-20, -12]); room 6 from room 0 through a window wider than the
// screen (z = 12, x in [-100, 100]); room 7 entered by no window; rooms 8
// to 47 a chain of 40, each from the one before (room 0 for room 8) through
// a window at z = 40 + i whose view is x / z in [-0.05, 0.05], y / z in
// [0.2, 0.3].
class SphereSearchTest : public camera_windows_test {
 protected:
  SphereSearchTest() : camera_windows_test(48) {}
  void SetUp() override {
    camera_windows_test::SetUp();
    enter(0, 1, -2, 2, -2, 2, 10);
    enter(0, 1, 6, 10, -2, 2, 10);
    enter(1, 2, -2, 24, -2, 2, 20);
    enter(2, 3, -1, 1, -2, 2, 30);
    enter(0, 4, -10, -6, -2, 2, 10);
    enter(4, 5, -20, -12, -2, 2, 20);
    enter(0, 6, -100, 100, -2, 2, 12);
    for (std::size_t i = 8; i < 48; ++i) {
      const float z = 40.0f + float(i);
      enter(i == 8 ? 0 : i - 1, i, -0.05f * z, 0.05f * z, 0.2f * z, 0.3f * z, z);
    }
  }
  // The answer of the sphere test and of the test along the room's view
  // path, both checked against the whole search.
  std::int32_t visible(std::size_t in, vector c, float r) {
    room* rm = &scene.rooms[in];
    vector cone;
    float cone_r;
    sphere_to_distance_100(&cone, &cone_r, &c, &r);
    const std::int32_t whole = seen_by_whole_search(rm, &c, r);
    EXPECT_EQ(rm->is_sphere_visible(&c, r, &cone, cone_r), whole);
    room_view_path path;
    rm->find_view_path(&path);
    EXPECT_EQ(rm->is_sphere_visible(&c, r, &cone, cone_r, &path), whole);
    return whole;
  }
};

TEST_F(SphereSearchTest, ViewPathsGiveTheAnswersOfTheWholeSearch) {
  const sphere_query rows[] = {
      {0, {0, 0, 5}, 1.0f, 1, "in the camera's room"},
      {0, {0, 0, -5}, 1.0f, 0, "in the camera's room, behind the eye"},
      {1, {0, 0, 15}, 1.0f, 1, "entered from the camera's room"},
      {1, {8, 0, 15}, 1.0f, 1, "entered from the camera's room, the second window"},
      {2, {0, 0, 25}, 1.0f, 1, "one window behind a room with two"},
      {2, {20, 0, 25}, 1.0f, 1, "one window behind a room with two, seen only through the second"},
      {2, {8, 0, 25}, 0.5f, 0, "between the two windows of the room before"},
      {2, {-20, 0, 25}, 1.0f, 0, "outside the window into the room"},
      {3, {0, 0, 35}, 0.5f, 1, "two single windows behind a room with two"},
      {3, {4, 0, 35}, 0.5f, 0, "outside the window into the room, inside the one before"},
      {3, {20, 0, 35}, 0.5f, 0, "inside the windows before, outside the last"},
      {5, {-16, 0, 25}, 1.0f, 1, "single windows back to the camera's room"},
      {5, {-8, 0, 25}, 1.0f, 0, "inside the first single window, outside the second"},
      {5, {-16, 0, 25}, 0.25f, 1, "a small sphere on the single path"},
      {6, {0, 0, 20}, 1.0f, 1, "through a window wider than the screen"},
      {6, {120, 0, 20}, 1.0f, 0, "through a window wider than the screen, beside the screen"},
      {7, {0, 0, 20}, 1.0f, 0, "a room entered by no window"},
      {47, {0, 25, 100}, 0.5f, 1, "at the end of 40 single windows (more than a path holds)"},
      {47, {0, 40, 100}, 0.5f, 0, "above the chain of 40"},
      {20, {0, 16.25f, 65}, 0.5f, 1, "in the chain of 40"},
      {20, {5, 16.25f, 65}, 0.5f, 0, "beside the chain of 40"},
  };
  for (const sphere_query& r : rows) EXPECT_EQ(visible(r.in, r.c, r.r), r.seen) << r.what;

  // Spheres anywhere on the screen and beside it, in every room.
  std::mt19937 random(5);
  std::uniform_real_distribution<float> across(-1.2f, 1.2f), deep(-5.0f, 110.0f), size(0.01f, 0.2f);
  int seen = 0;
  for (int k = 0; k < 6000; ++k) {
    const std::size_t in = std::size_t(random() % scene.rooms.size());
    const float z = deep(random);
    seen += visible(in, {across(random) * z, across(random) * z, z}, size(random) * std::fabs(z));
  }
  EXPECT_GT(seen, 150);
}

}  // namespace
