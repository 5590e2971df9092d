// Lights that shine from one room into the next through a window, in drawn
// frames: two moving lights of one frame both light the far room's wall, and
// a static light lights a moving piece beyond the window only where it sees
// it through the window, as the same light does when it moves.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "../raster/raster_scene.h"
#include "../scene/scene_control_support.h"
#include "../scene/scene_support.h"
#include "core/messages.h"
#include "render/light/ambient_light.h"
#include "render/scene/scene_light.h"

namespace {

using namespace scene_control_testing;

constexpr std::int32_t width = 160, height = 120;

// Room A (x 0 .. 100) and room B (x 100 .. 200) joined by one window in the
// wall x = 100; a wall piece standing across room B's far end (x = 199,
// facing room A). A unit in the room where the camera stands enters this
// frame's lights and moving pieces when that room is drawn.
class LightsThroughWindows : public scene_control_test {
 protected:
  test_engine eng;
  level lv;
  scene_record scene{};
  piece* far_wall = nullptr;
  std::vector<piece*> room_b_pieces;
  std::vector<piece*> owned;
  connect_point unit;
  camera cam;
  static inline std::vector<scene_light*> frame_lights;
  static inline std::vector<piece*> moving;

  void build(float z0, float z1, float y0, float y1, int camera_room) {
    eng.start(width, height);
    const vector ambient{0.125f, 0.125f, 0.125f};
    set_ambient_light(&ambient);
    lv.cells = {{0, 0}, {1, 0}};
    level_window w;
    w.a = 0;
    w.b = 1;
    w.open = true;
    w.corners[0] = {100, y0, z0};
    w.corners[1] = {100, y1, z0};
    w.corners[2] = {100, y1, z1};
    w.corners[3] = {100, y0, z1};
    vector n;
    vector::triangle_normal(&n, &w.corners[0], &w.corners[1], &w.corners[2]);
    if (n.x > 0.0f) std::swap(w.corners[1], w.corners[3]);  // the normal points into room A
    lv.windows.push_back(w);
    build_level(lv);
    far_wall = add_piece(make_piece({{199, 0, 0}, {199, 60, 0}, {199, 60, 100}, {199, 0, 100}},
                                    {face_spec{{0, 3, 2, 1}, 0}}, {{0, 1}}),
                         1);
    EXPECT_LT(far_wall->normal_of(0)->x, -0.5f) << "the wall faces room A";
    room_b_pieces = {far_wall};
    lv.rooms[1].pieces = room_b_pieces.data();
    lv.rooms[1].piece_count = 1;
    unit.init(&on_room_visible);
    lv.rooms[camera_room].connector.connect(0, &unit);
    scene.room_count = 2;
    scene.rooms = lv.rooms;
    scene.window_count = 1;
    scene.windows = lv.records;
    scene_control.set_scene(&scene);
  }
  piece* add_piece(piece* p, int in) {
    EXPECT_EQ(p->build_geometry(), 1);
    p->in_room = &lv.rooms[in];
    const vector grey{0.25f, 0.25f, 0.25f};
    p->set_ambient(&grey);
    p->set_brightness_resistance(1.0f);
    owned.push_back(p);
    return p;
  }
  void TearDown() override {
    scene_control.clear_scene();
    unit.disconnect_all();
    for (int r = 0; r < 2; ++r) {
      lv.rooms[r].pieces = nullptr;
      lv.rooms[r].piece_count = 0;
    }
    for (piece* p : owned) p->destroy();
    destroy_level(lv);
    frame_lights.clear();
    moving.clear();
    const vector none{0, 0, 0};
    set_ambient_light(&none);
    scene_control_test::TearDown();
  }
  static std::int32_t on_room_visible(connect_point*, command* cmd) {
    if (command_int(cmd, 0) != msg_room_visible) return 0;
    for (scene_light* l : frame_lights) scene_control.add_frame_light(l);
    for (piece* p : moving) scene_control.project_dynamic_object(p);
    return 0;
  }
  std::vector<std::uint32_t> frame() {
    cam.render();
    std::vector<std::uint32_t> out;
    for (std::int32_t y = 0; y < height; ++y)
      for (std::int32_t x = 0; x < width; ++x) out.push_back(eng.pixel(x, y));
    return out;
  }
  static scene_light make_light(vector at, room* in) {
    scene_light light{};
    light.init();
    light.position = at;
    light.in_room = in;
    light.radius = 300.0f;
    light.color = vector{0.5f, 0.5f, 0.5f};
    return light;
  }
  static std::uint64_t brightness(const std::vector<std::uint32_t>& image) {
    std::uint64_t sum = 0;
    for (std::uint32_t p : image) sum += (p >> 16 & 0xFF) + (p >> 8 & 0xFF) + (p & 0xFF);
    return sum;
  }
};

// Two moving lights beside each other in room A light the wall in room B
// seen through a wide window: each alone brightens it, both together more
// than either, and as much at every pixel as the two alone add up to (the
// engine adds their light; within a rounding step of the 8-bit channels).
TEST_F(LightsThroughWindows, EveryMovingLightOfAFrameLightsTheRoomsItReaches) {
  build(20, 80, 5, 55, 0);
  place_camera(&cam, vector{20, 30, 50}, vector{1, 0, 0}, &lv.rooms[0], width, height, 80.0f);
  scene_light left = make_light({85, 30, 35}, &lv.rooms[0]);
  scene_light right = make_light({85, 30, 65}, &lv.rooms[0]);
  const std::vector<std::uint32_t> dark = frame();
  frame_lights = {&left};
  const std::vector<std::uint32_t> left_only = frame();
  frame_lights = {&right};
  const std::vector<std::uint32_t> right_only = frame();
  frame_lights = {&left, &right};
  const std::vector<std::uint32_t> both = frame();
  raster_test::write_png("two_lights_through_a_window");
  frame_lights = {&right, &left};
  EXPECT_EQ(frame(), both) << "the order of the lights does not matter";

  EXPECT_GT(brightness(left_only), brightness(dark));
  EXPECT_GT(brightness(right_only), brightness(dark));
  EXPECT_GT(brightness(both), brightness(left_only));
  EXPECT_GT(brightness(both), brightness(right_only));
  std::size_t added = 0, not_added = 0;
  for (std::size_t i = 0; i < both.size(); ++i)
    for (int shift : {16, 8, 0}) {
      const int d = int(dark[i] >> shift & 0xFF), l = int(left_only[i] >> shift & 0xFF),
                r = int(right_only[i] >> shift & 0xFF), b = int(both[i] >> shift & 0xFF);
      if (l + r - d >= 255) continue;  // saturated
      not_added += std::abs(b - (l + r - d)) > 2;
      added += b > l && b > r;
    }
  EXPECT_EQ(not_added, 0u) << "channels where both lights do not add up to the two alone";
  EXPECT_GT(added, both.size() / 10) << "the wall gets the light of both";
}

// A light in room A behind a small window, a box moving in room B in the
// corner that the light cannot see through the window, and the wall of room
// B's far end, which it can. Seen from room B, the static light (walked from
// its precalculated rooms) gives the picture of the same light moving: the
// wall lit, the box not.
TEST_F(LightsThroughWindows, AStaticLightLightsMovingPiecesOnlyThroughItsWindows) {
  build(40, 60, 20, 40, 1);
  piece* box = add_piece(make_piece(cube_vertices(6.0f, vector{-3, -3, -3}), cube_faces(), {{0, 6}}), 1);
  box->place.position = vector{170, 30, 92};
  moving = {box};
  place_camera(&cam, vector{110, 30, 70}, vector{1, 0, 0.3f}, &lv.rooms[1], width, height, 80.0f);
  scene_light light = make_light({50, 30, 50}, &lv.rooms[0]);
  const std::vector<std::uint32_t> dark = frame();

  frame_lights = {&light};
  const std::vector<std::uint32_t> moving_light = frame();
  raster_test::write_png("moving_light_beside_a_window");
  EXPECT_NE(moving_light, dark) << "the far wall is lit";
  moving = {};
  const std::vector<std::uint32_t> without_box = frame();
  moving = {box};
  std::size_t box_pixels = 0;
  for (std::size_t i = 0; i < dark.size(); ++i) {
    if (moving_light[i] == without_box[i]) continue;
    ++box_pixels;
    EXPECT_EQ(moving_light[i], dark[i]) << "the box is not lit, pixel " << i % width << "," << i / width;
  }
  EXPECT_GT(box_pixels, 20u) << "the box is in view";

  frame_lights = {};
  light.flags = scene_light::static_light;
  scene.light_count = 1;
  scene.lights = &light;
  scene_control.precalculate_static_light_effect();
  ASSERT_EQ(lv.rooms[1].light_count, 1u);
  EXPECT_EQ(frame(), moving_light) << "static and moving light give the same image";
  raster_test::write_png("static_light_beside_a_window");
  scene_control.delete_static_light_effect();
  scene.light_count = 0;
  scene.lights = nullptr;
}

// The static light's only piece (the far wall, hidden since the light was
// worked out) is not projected, so its records are taken only when the
// moving box in room B is offered: the box, seen through the window from
// the light, is lit as the same light moving lights it.
TEST_F(LightsThroughWindows, AStaticLightWhosePiecesAreOutOfViewLightsAMovingPiece) {
  build(40, 60, 20, 40, 1);
  piece* box = add_piece(make_piece(cube_vertices(6.0f, vector{-3, -3, -3}), cube_faces(), {{0, 6}}), 1);
  box->place.position = vector{150, 30, 50};
  place_camera(&cam, vector{190, 30, 50}, vector{-1, 0, 0}, &lv.rooms[1], width, height, 80.0f);
  scene_light light = make_light({50, 30, 50}, &lv.rooms[0]);
  light.flags = scene_light::static_light;
  scene.light_count = 1;
  scene.lights = &light;
  scene_control.precalculate_static_light_effect();
  ASSERT_EQ(lv.rooms[1].light_count, 1u);
  far_wall->flags |= piece_flag::hidden;
  const std::vector<std::uint32_t> dark = frame();  // no moving piece: the light is not due
  moving = {box};
  const std::vector<std::uint32_t> static_light = frame();
  raster_test::write_png("static_light_on_a_moving_box");
  scene_control.delete_static_light_effect();
  scene.light_count = 0;
  scene.lights = nullptr;

  light.flags = 0;
  frame_lights = {&light};
  const std::vector<std::uint32_t> moving_light = frame();
  moving = {};
  const std::vector<std::uint32_t> without_box = frame();
  EXPECT_EQ(without_box, dark);
  std::size_t lit = 0;
  for (std::size_t i = 0; i < dark.size(); ++i) lit += moving_light[i] != without_box[i];
  EXPECT_GT(lit, 20u) << "the box is in view";
  EXPECT_EQ(static_light, moving_light) << "static and moving light light the box alike";
}

}  // namespace
