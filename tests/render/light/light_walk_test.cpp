// The room walk of a moving light on generated box levels against rays cast
// from the light: every room that a ray reaches within the light's radius
// through open windows is walked, no room behind closed windows or out of
// reach is, and closing the windows of the light's room cuts everything off.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <queue>
#include <set>

#include "../scene/scene_control_support.h"
#include "../scene/scene_support.h"
#include "render/light/light_pass.h"
#include "render/light/shadow_control.h"
#include "render/light/static_light.h"
#include "render/scene/scene_light.h"

namespace {

using namespace scene_control_testing;

// The rooms that a ray from the light passes within `reach`, through the
// walls of its box only where an open window holds the crossing point by a
// margin and the window's sphere meets the light's by the walk's reach test
// (window radius squared plus light radius squared at least the squared
// distance of their centres).
void walk_ray(const level& lv, int start, vector eye, vector d, float reach, std::set<int>* reached) {
  walk_level_ray(lv, start, eye, d, reached, [&](const level_window& w, float distance) {
    if (distance > reach - 1.0f) return false;
    vector c{0, 0, 0};
    for (const vector& k : w.corners) c = vector{c.x + k.x / 4, c.y + k.y / 4, c.z + k.z / 4};
    float wr2 = 0.0f;
    for (const vector& k : w.corners) {
      const vector d2{k.x - c.x, k.y - c.y, k.z - c.z};
      wr2 = std::max(wr2, vector::dot(&d2, &d2));
    }
    const vector lc{eye.x - c.x, eye.y - c.y, eye.z - c.z};
    return w.open && wr2 + reach * reach >= vector::dot(&lc, &lc) * 1.01f;
  });
}

// The distance from a point to a room's box.
float box_distance(const level& lv, int r, vector p) {
  const vector lo = lv.room_low(r);
  const float dx = std::max({lo.x - p.x, 0.0f, p.x - (lo.x + room_size)});
  const float dy = std::max({0.0f - p.y, 0.0f, p.y - room_height});
  const float dz = std::max({lo.z - p.z, 0.0f, p.z - (lo.z + room_size)});
  return std::sqrt(dx * dx + dy * dy + dz * dz);
}

class LightWalk : public scene_control_test {
 protected:
  test_engine eng;
  scene_record dummy{};
  void SetUp() override {
    scene_control_test::SetUp();
    eng.start(320, 240);
    scene_control.set_scene(&dummy);
  }
  void TearDown() override {
    scene_control.clear_scene();
    scene_control_test::TearDown();
  }

  // One walk in a frame of its own; the rooms walked (not the light's).
  std::set<int> walk(level& lv, scene_light* light, const camera* cam) {
    char* frame_mark;
    char* scratch_mark;
    scene_control.frame_memory.get_mark(&frame_mark);
    scene_control.scratch_memory.get_mark(&scratch_mark);
    scene_frame.active_camera = const_cast<camera*>(cam);
    placement::to_world(&light->view_position, &light->position, &cam->view);
    std::uintptr_t rooms = empty_chain;
    traverse_rooms_for_light(light, &rooms, reinterpret_cast<std::uintptr_t>(&rooms));
    std::set<int> out;
    std::size_t listed = 0;
    for (std::uintptr_t* s = scene_control.chains.first_slot(rooms); s; s = scene_control.chains.next_slot(rooms, s)) {
      const auto* r = reinterpret_cast<const room*>(*s);
      out.insert(int(r - lv.rooms));
      ++listed;
      EXPECT_NE(r->light_windows, nullptr) << "a walked room lists the windows it was entered by";
    }
    EXPECT_EQ(listed, out.size()) << "every room stands once in the light's room chain";
    EXPECT_EQ(out.count(int(light->in_room - lv.rooms)), 0u);
    if (rooms != empty_chain) scene_control.chains.clear(&rooms);
    char* after;
    scene_control.scratch_memory.get_mark(&after);
    EXPECT_EQ(after, scratch_mark) << "the walk's stack is given back";
    for (std::uintptr_t* s = scene_control.chains.first_slot(scene_control.touched_rooms); s;
         s = scene_control.chains.next_slot(scene_control.touched_rooms, s))
      reinterpret_cast<room*>(*s)->end_frame();
    if (scene_control.touched_rooms != empty_chain) scene_control.chains.clear(&scene_control.touched_rooms);
    scene_control.frame_memory.free_to_mark(frame_mark);
    return out;
  }
};

TEST_F(LightWalk, WalksWhatRaysFromTheLightReachWithinItsRadius) {
  std::mt19937 rng(4242);
  int lights_beyond_next = 0, lights = 0;
  for (int count = 2; count <= 24; count += 2) {
    for (int variant = 0; variant < 3; ++variant) {
      level lv = make_level(count, rng);
      build_level(lv);
      for (int shot = 0; shot < 6; ++shot, ++lights) {
        SCOPED_TRACE(testing::Message() << "rooms " << count << " variant " << variant << " shot " << shot);
        const int start = int(rng() % lv.cells.size());
        std::uniform_real_distribution<float> inside(10.0f, 90.0f), up(10.0f, 50.0f), reach(30.0f, 260.0f);
        const vector low = lv.room_low(start);
        scene_light light{};
        light.init();
        light.position = vector{low.x + inside(rng), up(rng), low.z + inside(rng)};
        light.in_room = &lv.rooms[start];
        light.radius = reach(rng);
        camera cam;
        place_camera(&cam, vector{low.x + 50, 30, low.z + 50}, vector{0.3f, 0.1f, 1.0f}, &lv.rooms[start], 320, 240,
                     160.0f);
        const std::set<int> walked = walk(lv, &light, &cam);
        std::set<int> by_rays;
        std::uniform_real_distribution<float> unit(-1.0f, 1.0f);
        for (int k = 0; k < 20000; ++k) {
          vector d{unit(rng), unit(rng), unit(rng)};
          if (vector::dot(&d, &d) > 1.0f || vector::dot(&d, &d) < 1e-4f) continue;
          walk_ray(lv, start, light.position, d, light.radius, &by_rays);
        }
        for (int r : by_rays) EXPECT_TRUE(walked.count(r)) << "room " << r << " is lit by a ray but not walked";
        const std::set<int> open = reachable(lv, start);
        for (int r : walked) {
          EXPECT_TRUE(open.count(r)) << "room " << r << " lies behind closed windows";
          EXPECT_LT(box_distance(lv, r, light.position), light.radius) << "room " << r << " is out of reach";
        }
        lights_beyond_next += by_rays.size() > 1;
      }
      destroy_level(lv);
    }
  }
  EXPECT_GT(lights_beyond_next, lights / 4) << "the levels exercise walks beyond the next room";
}

// Three rooms in a row with aligned windows: a light in the first reaches
// both others with a long radius, only the next with a short one, and none
// once the first window is closed; a light within 0.5 of the first window's
// plane passes it only inside its outline.
TEST_F(LightWalk, ClosingAWindowCutsTheLightOff) {
  level lv;
  lv.cells = {{0, 0}, {1, 0}, {2, 0}};
  for (int i = 0; i < 2; ++i) {
    level_window w;
    w.a = i;
    w.b = i + 1;
    w.open = true;
    const float x = (i + 1) * room_size;
    w.corners[0] = {x, 10, 30};
    w.corners[1] = {x, 50, 30};
    w.corners[2] = {x, 50, 70};
    w.corners[3] = {x, 10, 70};
    vector n;
    vector::triangle_normal(&n, &w.corners[0], &w.corners[1], &w.corners[2]);
    if (n.x > 0.0f) std::swap(w.corners[1], w.corners[3]);  // the normal points into room a (x below)
    lv.windows.push_back(w);
  }
  build_level(lv);
  camera cam;
  place_camera(&cam, vector{20, 30, 50}, vector{1, 0, 0}, &lv.rooms[0], 320, 240, 160.0f);
  struct walk_case {
    const char* name;
    vector position;
    float radius;
    bool first_open;
    std::set<int> rooms;
  };
  const walk_case cases[] = {
      {"long radius", {50, 30, 50}, 300, true, {1, 2}},
      {"short radius", {50, 30, 50}, 80, true, {1}},
      {"radius short of the window", {50, 30, 50}, 40, true, {}},
      {"first window closed", {50, 30, 50}, 300, false, {}},
      {"in the window's plane, inside its outline", {99.8f, 30, 50}, 300, true, {1, 2}},
      {"in the window's plane, beside its outline", {99.8f, 30, 10}, 300, true, {}},
  };
  for (const walk_case& c : cases) {
    lv.records[0].set_open(c.first_open ? 1 : 0);
    scene_light light{};
    light.init();
    light.position = c.position;
    light.in_room = &lv.rooms[0];
    light.radius = c.radius;
    EXPECT_EQ(walk(lv, &light, &cam), c.rooms) << c.name;
  }
  destroy_level(lv);
}

}  // namespace

namespace {

// The static precalculation over hand-placed rooms: room 0 | room 1 | room 2
// in a row and room 3 beside room 1 (window 1-3 in room 1's far wall), plus a
// second window between rooms 0 and 1. Each reached room lists the light
// once, in the order of the lights; the effect graph joins the rooms by the
// windows the light passed; a closed window stops the frame's graph walk.
class StaticLights : public LightWalk {
 protected:
  static level_window wall_window(int a, int b, float x, float z0, float z1) {
    level_window w;
    w.a = a;
    w.b = b;
    w.open = true;
    w.corners[0] = {x, 10, z0};
    w.corners[1] = {x, 50, z0};
    w.corners[2] = {x, 50, z1};
    w.corners[3] = {x, 10, z1};
    vector n;
    vector::triangle_normal(&n, &w.corners[0], &w.corners[1], &w.corners[2]);
    if (n.x > 0.0f) std::swap(w.corners[1], w.corners[3]);
    return w;
  }
};

TEST_F(StaticLights, PrecalculationListsLightsAndJoinsTheReachedRooms) {
  level lv;
  lv.cells = {{0, 0}, {1, 0}, {2, 0}, {1, 1}};
  lv.windows.push_back(wall_window(0, 1, 100, 30, 50));
  lv.windows.push_back(wall_window(0, 1, 100, 55, 75));
  lv.windows.push_back(wall_window(1, 2, 200, 30, 70));
  {
    level_window w;
    w.a = 1;
    w.b = 3;
    w.open = true;
    w.corners[0] = {130, 10, 100};
    w.corners[1] = {130, 50, 100};
    w.corners[2] = {170, 50, 100};
    w.corners[3] = {170, 10, 100};
    vector n;
    vector::triangle_normal(&n, &w.corners[0], &w.corners[1], &w.corners[2]);
    if (n.z > 0.0f) std::swap(w.corners[1], w.corners[3]);
    lv.windows.push_back(w);
  }
  build_level(lv);
  scene_light lights[3]{};
  for (scene_light& l : lights) l.init();
  lights[0].position = {50, 30, 50};  // room 0: through both windows into room 1, on to rooms 2 and 3
  lights[0].radius = 400;
  lights[0].in_room = &lv.rooms[0];
  lights[1].position = {150, 30, 40};  // room 1, short: rooms 0 and 2 but not 3
  lights[1].radius = 52;
  lights[1].in_room = &lv.rooms[1];
  lights[2].position = {150, 30, 150};  // room 3 without open windows of its own reach
  lights[2].radius = 20;
  lights[2].in_room = &lv.rooms[3];
  for (scene_light& l : lights) l.flags = scene_light::static_light;
  scene_record scene{};
  scene.room_count = 4;
  scene.rooms = lv.rooms;
  scene.window_count = std::uint32_t(lv.windows.size());
  scene.windows = lv.records;
  scene.light_count = 3;
  scene.lights = lights;
  scene_control.set_scene(&scene);
  scene_control.precalculate_static_light_effect();

  const std::vector<std::vector<scene_light*>> expected = {
      {&lights[0], &lights[1]}, {&lights[0], &lights[1]}, {&lights[0], &lights[1]}, {&lights[0], &lights[2]}};
  for (int r = 0; r < 4; ++r) {
    std::vector<scene_light*> got(lv.rooms[r].lights, lv.rooms[r].lights + lv.rooms[r].light_count);
    EXPECT_EQ(got, expected[std::size_t(r)]) << "room " << r;
    EXPECT_EQ(lv.rooms[r].visit, 0u) << "the precalculation ends with the frame's reset";
  }
  auto* e0 = static_cast<room_static_light_effect*>(lights[0].static_effect);
  ASSERT_NE(e0, nullptr);
  EXPECT_EQ(e0->in_room, &lv.rooms[0]);
  ASSERT_EQ(e0->window_count, 2u) << "both windows into room 1";
  EXPECT_EQ(e0->pairs[0].effect, e0->pairs[1].effect) << "one effect of room 1";
  const room_static_light_effect* e1 = e0->pairs[0].effect;
  EXPECT_EQ(e1->in_room, &lv.rooms[1]);
  std::set<const room*> beyond;
  for (std::uint32_t i = 0; i < e1->window_count; ++i) beyond.insert(e1->pairs[i].effect->in_room);
  EXPECT_EQ(beyond, (std::set<const room*>{&lv.rooms[2], &lv.rooms[3]}));
  auto* e2 = static_cast<room_static_light_effect*>(lights[2].static_effect);
  ASSERT_NE(e2, nullptr);
  EXPECT_EQ(e2->window_count, 0u);

  scene_control.delete_static_light_effect();
  for (const scene_light& l : lights) EXPECT_EQ(l.static_effect, nullptr);
  for (int r = 0; r < 4; ++r) EXPECT_EQ(lv.rooms[r].light_count, 0u);
  scene_control.clear_scene();
  scene_control.set_scene(&dummy);
  destroy_level(lv);
}

// Pieces in a room that the light reaches through a window are lit only
// where the light sees them through it: boxes along the far half of room 1
// from a light in room 0, by the moving light's pass and by the static
// precalculation alike. The expectation is the ray from the light to the
// box's centre crossing the window's plane inside the window; every box lies
// clear of the window's edges by more than its size as seen from the light.
TEST_F(StaticLights, PiecesBeyondAWindowAreLitOnlyWhereTheLightSeesThemThroughIt) {
  for (int from : {0, 1}) {
    SCOPED_TRACE(testing::Message() << "light in room " << from);
    const int to = 1 - from;
    level lv;
    lv.cells = {{0, 0}, {1, 0}};
    lv.windows.push_back(wall_window(0, 1, 100, 30, 70));
    build_level(lv);
    const float zs[] = {50, 80, 20, 16, 84, 0, 100, 4, 96};
    const vector light_at{from == 0 ? 50.0f : 150.0f, 30, 50};
    std::vector<piece*> boxes;
    std::vector<bool> seen;
    for (float z : zs) {
      piece* b = make_piece(cube_vertices(4.0f, vector{-2, -2, -2}), cube_faces(), {{0, 6}});
      EXPECT_EQ(b->build_geometry(), 1);
      b->place.position = vector{to == 1 ? 150.0f : 50.0f, 30, z};
      b->in_room = &lv.rooms[to];
      boxes.push_back(b);
      const float crossing = light_at.z + (z - light_at.z) * 0.5f;  // at x = 100
      seen.push_back(crossing > 30.0f && crossing < 70.0f);
    }
    lv.rooms[to].pieces = boxes.data();
    lv.rooms[to].piece_count = std::uint32_t(boxes.size());
    scene_light light{};
    light.init();
    light.position = light_at;
    light.in_room = &lv.rooms[from];
    light.radius = 300;

    // The moving light: a lit box has its faces classified (face bit 4).
    camera cam;
    place_camera(&cam, vector{light_at.x - 30, 30, 50}, vector{1, 0, 0}, &lv.rooms[from], 320, 240, 160.0f);
    char* frame_mark;
    scene_control.frame_memory.get_mark(&frame_mark);
    scene_frame.active_camera = &cam;
    placement::to_world(&light.view_position, &light.position, &cam.view);
    project_dynamic_light(&light);
    for (std::size_t i = 0; i < boxes.size(); ++i) {
      bool lit = false;
      for (std::uint32_t f = 0; boxes[i]->face_flags && f < boxes[i]->face_count; ++f)
        lit = lit || (boxes[i]->face_flags[f] & face_lit);
      EXPECT_EQ(lit, seen[i]) << "moving light, box at z " << zs[i];
    }
    for (std::uintptr_t* slot = scene_control.chains.first_slot(scene_control.touched_rooms); slot;
         slot = scene_control.chains.next_slot(scene_control.touched_rooms, slot))
      reinterpret_cast<room*>(*slot)->end_frame();
    if (scene_control.touched_rooms != empty_chain) scene_control.chains.clear(&scene_control.touched_rooms);
    scene_control.frame_memory.free_to_mark(frame_mark);

    // The static light: the touched pieces of the far room's effect.
    light.flags = scene_light::static_light;
    scene_record scene{};
    scene.room_count = 2;
    scene.rooms = lv.rooms;
    scene.window_count = 1;
    scene.windows = lv.records;
    scene.light_count = 1;
    scene.lights = &light;
    scene_control.set_scene(&scene);
    scene_control.precalculate_static_light_effect();
    auto* own = static_cast<room_static_light_effect*>(light.static_effect);
    ASSERT_NE(own, nullptr);
    ASSERT_EQ(own->window_count, 1u);
    const room_static_light_effect* beyond = own->pairs[0].effect;
    for (std::size_t i = 0; i < boxes.size(); ++i) {
      bool touched = false;
      for (std::uint32_t k = 0; k < beyond->piece_count; ++k) touched = touched || beyond->pieces[k] == boxes[i];
      EXPECT_EQ(touched, seen[i]) << "static light, box at z " << zs[i];
    }
    scene_control.delete_static_light_effect();
    scene_control.clear_scene();
    scene_control.set_scene(&dummy);
    lv.rooms[to].pieces = nullptr;
    lv.rooms[to].piece_count = 0;
    for (piece* b : boxes) b->destroy();
    destroy_level(lv);
  }
}

}  // namespace

namespace {

// A static light whose lit faces have no polygon this frame (nothing of its
// rooms drawn) gives the engine nothing: its records are not listed, the
// pieces get no frame points, and no group is left marked, so that the next
// light that reaches the same pieces takes them as well.
TEST_F(StaticLights, ALightOutOfSightLeavesItsPiecesAsItFoundThem) {
  level lv;
  lv.cells = {{0, 0}, {1, 0}};
  lv.windows.push_back(wall_window(0, 1, 100, 30, 70));
  build_level(lv);
  std::vector<piece*> boxes;
  for (float z : {40.0f, 50.0f, 60.0f}) {
    piece* b = make_piece(cube_vertices(4.0f, vector{-2, -2, -2}), cube_faces(), {{0, 6}});
    EXPECT_EQ(b->build_geometry(), 1);
    b->place.position = vector{150.0f, 30, z};
    b->in_room = &lv.rooms[1];
    boxes.push_back(b);
  }
  lv.rooms[1].pieces = boxes.data();
  lv.rooms[1].piece_count = std::uint32_t(boxes.size());
  scene_light lights[2]{};
  for (scene_light& l : lights) {
    l.init();
    l.in_room = &lv.rooms[0];
    l.radius = 300;
    l.flags = scene_light::static_light;
  }
  lights[0].position = vector{50, 30, 50};
  lights[1].position = vector{50, 30, 45};
  scene_record scene{};
  scene.room_count = 2;
  scene.rooms = lv.rooms;
  scene.window_count = 1;
  scene.windows = lv.records;
  scene.light_count = 2;
  scene.lights = lights;
  scene_control.set_scene(&scene);
  scene_control.precalculate_static_light_effect();
  auto* own = static_cast<room_static_light_effect*>(lights[0].static_effect);
  ASSERT_NE(own, nullptr);
  ASSERT_EQ(own->window_count, 1u);
  ASSERT_GT(own->pairs[0].effect->shadow_info_count, 0u) << "the boxes have records of the light";

  camera cam;
  place_camera(&cam, vector{20, 30, 50}, vector{1, 0, 0}, &lv.rooms[0], 320, 240, 160.0f);
  char* frame_mark;
  scene_control.frame_memory.get_mark(&frame_mark);
  scene_frame.active_camera = &cam;
  for (scene_light& l : lights) {
    placement::to_world(&l.view_position, &l.position, &cam.view);
    project_static_light(&l);
    EXPECT_EQ(l.flags & scene_light::shadows_due, 0u);
    for (piece* b : boxes) {
      ASSERT_NE(b->face_flags, nullptr) << "the records' groups are marked in the frame's flags";
      EXPECT_EQ(b->group_flags[0] & group_has_shadow_info, 0) << "no mark left for the next light";
      EXPECT_EQ(b->view_points, nullptr) << "no frame points for a light that gives nothing";
    }
    for (const shadow_list& list : shadow_control.static_lists) EXPECT_EQ(list.first, nullptr);
  }
  for (std::uintptr_t* slot = scene_control.chains.first_slot(scene_control.touched_rooms); slot;
       slot = scene_control.chains.next_slot(scene_control.touched_rooms, slot))
    reinterpret_cast<room*>(*slot)->end_frame();
  if (scene_control.touched_rooms != empty_chain) scene_control.chains.clear(&scene_control.touched_rooms);
  for (piece* b : boxes) b->end_frame();
  scene_control.frame_memory.free_to_mark(frame_mark);
  scene_control.delete_static_light_effect();
  scene_control.clear_scene();
  scene_control.set_scene(&dummy);
  lv.rooms[1].pieces = nullptr;
  lv.rooms[1].piece_count = 0;
  for (piece* b : boxes) b->destroy();
  destroy_level(lv);
}

}  // namespace
