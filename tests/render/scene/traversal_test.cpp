// The visible-room traversal on generated box levels against a brute-force
// ray walk: every room that a ray from the camera reaches through open
// windows is visited, no room cut off by closed windows is, and the rooms
// are drawn once each, in the order of first visit; spheres in the drawn
// rooms are seen exactly when the walk back along the view lists sees them.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <map>
#include <queue>
#include <set>

#include "core/messages.h"
#include "scene_control_support.h"

namespace {

using namespace scene_control_testing;

constexpr std::int32_t width = 640, height = 480;
constexpr float focus = 320.0f;

// The rooms a ray from the eye passes: through the walls of its box only
// where an open window of that wall holds the crossing point by a margin
// (the traversal's planes have a tolerance of 0.5 at the eye).
void walk_ray(const level& lv, int start, vector eye, vector d, std::set<int>* reached) {
  reached->insert(start);
  walk_level_ray(lv, start, eye, d, reached, [](const level_window& w, float) { return w.open; });
}

// The sphere visibility walk as written: from the sphere's room back along
// the view window lists to the camera's room, each room once.
std::int32_t seen_back(room* r, const vector* c, float radius, const vector* cone, float cone_radius,
                       std::set<const room*>* searched) {
  if (!searched->insert(r).second) return 0;
  for (room_window_record* w = r->view_windows; w; w = w->view_link) {
    if (!sphere_overlap(&w->view_cone_centre, &w->view_cone_radius, cone, &cone_radius)) continue;
    if (!w->sphere_in_view(c, radius)) continue;
    room* next = w->other_room(r);
    if (next == scene_frame.camera_room || (next && seen_back(next, c, radius, cone, cone_radius, searched))) return 1;
  }
  return 0;
}

std::int32_t seen_reference(room* r, const vector* c, float radius, const vector* cone, float cone_radius) {
  if (!sphere_in_camera_view(c, radius, cone, cone_radius)) return 0;
  if (r == scene_frame.camera_room) return 1;
  std::set<const room*> searched;
  return seen_back(r, c, radius, cone, cone_radius, &searched);
}

// A point on a room's connector that notes the room and the rooms through
// whose windows it was entered, when the room is drawn, and asks whether
// spheres about the room's corners and centre are seen, against the
// reference walk.
struct probe {
  connect_point point;
  int index;
  vector low;
  static inline std::vector<int> drawn;
  static inline std::map<int, std::set<const room*>> entered_from;
  static inline int spheres_seen = 0, spheres_unseen = 0, spheres_differ = 0;
  static std::int32_t handler(connect_point* p, command* cmd) {
    if (command_int(cmd, 0) != msg_room_visible) return 0;
    probe* self = reinterpret_cast<probe*>(p);
    drawn.push_back(self->index);
    room* r = scene_frame.current_room;
    for (room_window_record* w = r->view_windows; w; w = w->view_link)
      if (room* from = w->other_room(r)) entered_from[self->index].insert(from);
    for (float dx : {5.0f, 50.0f, 95.0f})
      for (float dz : {5.0f, 50.0f, 95.0f})
        for (float radius : {2.0f, 20.0f}) {
          const vector world{self->low.x + dx, 30.0f, self->low.z + dz};
          vector c, cone;
          float cone_radius;
          placement::to_world(&c, &world, &scene_frame.active_camera->view);
          sphere_to_distance_100(&cone, &cone_radius, &c, &radius);
          const std::int32_t seen = r->is_sphere_visible(&c, radius, &cone, cone_radius);
          spheres_differ += seen != seen_reference(r, &c, radius, &cone, cone_radius);
          (seen ? spheres_seen : spheres_unseen) += 1;
        }
    return 0;
  }
};

class Traversal : public scene_control_test {
 protected:
  test_engine eng;
  scene_record dummy{};
  void SetUp() override {
    scene_control_test::SetUp();
    eng.start(width, height);
    scene_control.set_scene(&dummy);
  }
  void TearDown() override {
    scene_control.clear_scene();
    scene_control_test::TearDown();
  }
};

TEST_F(Traversal, VisitsWhatRaysReachThroughOpenWindowsAndNothingBehindClosedOnes) {
  std::mt19937 rng(20261226);
  int levels = 0, frames_with_far_rooms = 0;
  for (int count = 2; count <= 30; ++count) {
    for (int variant = 0; variant < 3; ++variant, ++levels) {
      level lv = make_level(count, rng);
      build_level(lv);
      std::vector<probe> probes(lv.cells.size());
      for (std::size_t i = 0; i < probes.size(); ++i) {
        probes[i].point.init(&probe::handler);
        probes[i].index = int(i);
        probes[i].low = lv.room_low(int(i));
        lv.rooms[i].connector.connect(0, &probes[i].point);
      }
      for (int shot = 0; shot < 8; ++shot) {
        SCOPED_TRACE(testing::Message() << "rooms " << count << " variant " << variant << " shot " << shot);
        const int start = int(rng() % lv.cells.size());
        std::uniform_real_distribution<float> inside(20.0f, 80.0f), up(20.0f, 40.0f), angle(0.0f, 6.2831853f),
            pitch(-0.2f, 0.2f);
        const vector low = lv.room_low(start);
        const vector eye{low.x + inside(rng), up(rng), low.z + inside(rng)};
        const float yaw = angle(rng);
        const vector ahead{std::cos(yaw), pitch(rng), std::sin(yaw)};
        camera cam;
        place_camera(&cam, eye, ahead, &lv.rooms[start], width, height, focus);
        probe::drawn.clear();
        probe::entered_from.clear();
        const manager_totals before = totals();
        cam.render();

        placement pose;
        placement::invert(&pose, &cam.view);
        std::set<int> by_rays;
        for (int py = 0; py < height; py += 4)
          for (int px = 0; px < width; px += 4) {
            const vector local{(float(px) + 0.5f - width / 2) / focus, (height / 2 - (float(py) + 0.5f)) / focus, 1.0f};
            vector d;
            placement::rotate(&d, &local, &pose);
            walk_ray(lv, start, eye, d, &by_rays);
          }
        const std::set<int> drawn(probe::drawn.begin(), probe::drawn.end());
        EXPECT_EQ(drawn.size(), probe::drawn.size()) << "every room is drawn once";
        for (int r : by_rays) EXPECT_TRUE(drawn.count(r)) << "room " << r << " is seen by a ray but not drawn";
        const std::set<int> open = reachable(lv, start);
        for (int r : drawn) EXPECT_TRUE(open.count(r)) << "room " << r << " lies behind closed windows";
        ASSERT_FALSE(probe::drawn.empty());
        EXPECT_EQ(probe::drawn.front(), start) << "the camera's room comes first";
        // Order of first visit: every later room was entered from a room drawn before it.
        for (std::size_t k = 1; k < probe::drawn.size(); ++k) {
          bool from_earlier = false;
          for (std::size_t j = 0; j < k; ++j)
            from_earlier |= probe::entered_from[probe::drawn[k]].count(&lv.rooms[probe::drawn[j]]) != 0;
          EXPECT_TRUE(from_earlier) << "room " << probe::drawn[k];
        }
        frames_with_far_rooms += by_rays.size() > 2;
        EXPECT_EQ(totals(), before) << "the frame gives back everything";
        for (std::size_t i = 0; i < lv.cells.size(); ++i) {
          EXPECT_EQ(lv.rooms[i].visit, 0u);
          EXPECT_EQ(lv.rooms[i].view_windows, nullptr);
        }
      }
      for (probe& p : probes) p.point.disconnect_all();
      destroy_level(lv);
    }
  }
  EXPECT_GT(frames_with_far_rooms, levels / 2) << "the levels exercise walks beyond the next room";
  EXPECT_EQ(probe::spheres_differ, 0) << "the sphere visibility walk answers as the walk back along the view lists";
  EXPECT_GT(probe::spheres_seen, 100);
  EXPECT_GT(probe::spheres_unseen, 100);
}

// Rooms joined by hand-placed windows (the normal from the first three
// corners points into room a).
struct hand_level {
  static constexpr int room_count = 4;
  room rooms[room_count];
  std::vector<room_window_record*> windows;
  probe probes[room_count];
  void start() {
    for (int i = 0; i < room_count; ++i) {
      rooms[i].init();
      probes[i].point.init(&probe::handler);
      probes[i].index = i;
      rooms[i].connector.connect(0, &probes[i].point);
    }
  }
  void add(int a, int b, std::array<vector, 4> corners) {
    auto* w = static_cast<room_window_record*>(scene_pool_allocate(1, sizeof(room_window_record)));
    *w = room_window_record{};
    w->room_a = &rooms[a];
    w->room_b = &rooms[b];
    w->vertex_count = 4;
    w->geometry = static_cast<vector*>(scene_pool_allocate(6, sizeof(vector)));
    w->edge_planes = static_cast<vector*>(scene_pool_allocate(4, sizeof(vector)));
    for (int k = 0; k < 4; ++k) w->geometry[2 + k] = corners[k];
    w->init();
    windows.push_back(w);
    w->room_a->add_window(w);
    w->room_b->add_window(w);
  }
  void finish() {
    for (room& r : rooms) r.windows_to_array();
  }
  void stop() {
    for (probe& p : probes) p.point.disconnect_all();
    for (room& r : rooms) r.release();
    for (room_window_record* w : windows) {
      scene_pool_release(w->geometry);
      scene_pool_release(w->edge_planes);
      scene_pool_release(w);
    }
  }
};

// Window in the plane z = z0 over x in [x0, x1], y in [-10, 10]; normal +z.
std::array<vector, 4> z_square(float z0, float x0 = -10.0f, float x1 = 10.0f) {
  return {vector{x0, -10, z0}, vector{x1, -10, z0}, vector{x1, 10, z0}, vector{x0, 10, z0}};
}

TEST_F(Traversal, WindowsNearTheEyeBehindItAndTwiceIntoOneRoom) {
  struct view_case {
    const char* what;
    vector eye, ahead;
    std::vector<int> drawn;
    std::size_t windows_into_far_room;
  };
  // Room 0 on +z of two windows in the plane z = 0 that both lead into room
  // 1; room 2 behind a third window of room 1 at z = -50.
  const view_case cases[] = {
      {"in front of both windows", {0, 0, 40}, {0, 0, -1}, {0, 1, 2}, 2},
      {"the windows behind the camera", {0, 0, 40}, {0, 0, 1}, {0}, 0},
      {"in a window's plane, inside its outline", {-15, 0, 0.3f}, {0, 0, -1}, {0, 1, 2}, 1},
      {"in the plane, beside both outlines", {0, 0, 0.3f}, {0, 0, -1}, {0}, 0},
      {"behind the plane by more than 0.5", {-15, 0, -0.7f}, {0, 0, -1}, {0}, 0},
  };
  for (const view_case& c : cases) {
    SCOPED_TRACE(c.what);
    hand_level lv;
    lv.start();
    lv.add(0, 1, z_square(0.0f, -25.0f, -5.0f));
    lv.add(0, 1, z_square(0.0f, 5.0f, 25.0f));
    lv.add(1, 2, z_square(-50.0f, -30.0f, 30.0f));
    lv.finish();
    camera cam;
    place_camera(&cam, c.eye, c.ahead, &lv.rooms[0], width, height, focus);
    probe::drawn.clear();
    probe::entered_from.clear();
    std::size_t into_far = 0;
    static std::size_t* counter;
    counter = &into_far;
    lv.probes[1].point.set_handler([](connect_point* p, command* cmd) -> std::int32_t {
      if (command_int(cmd, 0) == msg_room_visible)
        for (room_window_record* w = scene_frame.current_room->view_windows; w; w = w->view_link) ++*counter;
      return probe::handler(p, cmd);
    });
    cam.render();
    EXPECT_EQ(probe::drawn, c.drawn);
    EXPECT_EQ(into_far, c.windows_into_far_room);
    lv.stop();
  }
}

// The rooms that rays through the pixel centres reach through the windows
// of a hand level, each crossing (inside the window's outline) farther along
// the ray than the one before.
std::set<int> rooms_by_pixel_rays(const hand_level& lv, const camera& cam, vector eye) {
  placement pose;
  placement::invert(&pose, &cam.view);
  std::set<int> reached{0};
  for (int py = 0; py < height; ++py)
    for (int px = 0; px < width; ++px) {
      const vector local{(float(px) + 0.5f - width / 2) / focus, (height / 2 - (float(py) + 0.5f)) / focus, 1.0f};
      vector d;
      placement::rotate(&d, &local, &pose);
      int at = 0;
      float t_last = 0.0f;
      for (bool moved = true; moved;) {
        moved = false;
        for (const room_window_record* w : lv.windows) {
          if (w->room_a != &lv.rooms[at] && w->room_b != &lv.rooms[at]) continue;
          const vector to_plane{w->vertices()[0].x - eye.x, w->vertices()[0].y - eye.y, w->vertices()[0].z - eye.z};
          const float t = vector::dot(w->normal(), &to_plane) / vector::dot(w->normal(), &d);
          if (!(t > t_last)) continue;
          const vector crossing{eye.x + t * d.x, eye.y + t * d.y, eye.z + t * d.z};
          if (!w->contains_point(&crossing)) continue;
          at = int(w->other_room(&lv.rooms[at]) - lv.rooms);
          t_last = t;
          reached.insert(at);
          moved = true;
          break;
        }
      }
    }
  return reached;
}

// Chains of windows, each of which overlaps the one before it and the
// screen: a room is entered where some pixel sees it through the whole
// chain (a sliver of one column will do), and left out where none does.
// The eye at z = 40 looks along -z; a window at depth z0 spans columns
// 320 x / (40 - z0) from the screen centre.
TEST_F(Traversal, EntersARoomOnlyWhereAPixelSeesItThroughTheChainOfWindows) {
  struct window_at {
    int a, b;
    float z0, x0, x1;
  };
  struct chain_case {
    const char* what;
    std::vector<window_at> windows;
    std::vector<int> drawn;
  };
  const chain_case cases[] = {
      // Columns -300..-100, -150..50 (the chain -150..-100), then -80..100.
      {"beside the chain, overlapping its last window",
       {{0, 1, 0, -37.5f, -12.5f}, {1, 2, -40, -37.5f, 12.5f}, {2, 3, -80, -30.0f, 37.5f}},
       {0, 1, 2}},
      // The last window from column -101: one column of the chain.
      {"a sliver of the chain",
       {{0, 1, 0, -37.5f, -12.5f}, {1, 2, -40, -37.5f, 12.5f}, {2, 3, -80, -37.875f, 37.5f}},
       {0, 1, 2, 3}},
      // Two windows into room 1 (columns -300..-200 and 0..200), one into
      // room 2 (-250..150), and room 3 (50..100) seen only through the
      // second: the window into room 2, passed first with the narrow
      // chain, is passed again with the wide one.
      {"a narrow chain first, then a wide one",
       {{0, 1, 0, -37.5f, -25.0f}, {0, 1, 0, 0.0f, 25.0f}, {1, 2, -40, -62.5f, 37.5f}, {2, 3, -80, 18.75f, 37.5f}},
       {0, 1, 2, 3}},
      {"the wide chain first",
       {{0, 1, 0, 0.0f, 25.0f}, {0, 1, 0, -37.5f, -25.0f}, {1, 2, -40, -62.5f, 37.5f}, {2, 3, -80, 18.75f, 37.5f}},
       {0, 1, 2, 3}},
  };
  const vector eye{0, 0, 40};
  for (const chain_case& c : cases) {
    SCOPED_TRACE(c.what);
    hand_level lv;
    lv.start();
    for (const window_at& w : c.windows) lv.add(w.a, w.b, z_square(w.z0, w.x0, w.x1));
    lv.finish();
    camera cam;
    place_camera(&cam, eye, {0, 0, -1}, &lv.rooms[0], width, height, focus);
    probe::drawn.clear();
    probe::entered_from.clear();
    cam.render();
    EXPECT_EQ(probe::drawn, c.drawn);
    const std::set<int> by_rays = rooms_by_pixel_rays(lv, cam, eye);
    EXPECT_EQ(by_rays, std::set<int>(c.drawn.begin(), c.drawn.end())) << "the case's rooms are those the pixels see";
    lv.stop();
  }
}

// Two slanted windows whose pictures overlap in a strip a tenth of a pixel
// wide around the centres of one column of pixels (from a frame of the demo
// game's first level, eye at the origin looking along +z): the room behind
// the second is seen and entered.
TEST_F(Traversal, EntersARoomSeenThroughATenthOfAPixel) {
  // Camera coordinates at focus 300, depths scaled by 320 / 300 for the
  // test's focus of 320 (the same picture).
  auto at_focus = [](float x, float y, float z) { return vector{x, y, z * (320.0f / 300.0f)}; };
  hand_level lv;
  lv.start();
  const vector eye{0, 0, 0};
  // Into room 1 from the camera's room (its normal points into room 1),
  // then from room 1 into room 2.
  lv.add(1, 0, {at_focus(183.634f, -72.4414f, 264.149f), at_focus(183.634f, 103.559f, 264.149f),
                at_focus(30.1021f, 103.559f, 309.181f), at_focus(30.1021f, -72.4414f, 309.181f)});
  lv.add(1, 2, {at_focus(327.949f, 103.559f, 471.931f), at_focus(282.916f, 103.559f, 318.399f),
                at_focus(282.916f, -72.4414f, 318.399f), at_focus(327.949f, -72.4414f, 471.931f)});
  lv.finish();
  camera cam;
  place_camera(&cam, eye, {0, 0, 1}, &lv.rooms[0], width, height, focus);
  probe::drawn.clear();
  probe::entered_from.clear();
  cam.render();
  EXPECT_EQ(rooms_by_pixel_rays(lv, cam, eye), (std::set<int>{0, 1, 2})) << "a column of pixels sees room 2";
  EXPECT_EQ(probe::drawn, (std::vector<int>{0, 1, 2}));
  lv.stop();
}

}  // namespace
