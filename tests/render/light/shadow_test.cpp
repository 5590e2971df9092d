// Shadows: a box on the floor of a room and one light. Every floor pixel
// whose ray to the light (from 0.1 above the floor) is blocked by the box gets
// none of the light, every pixel whose ray is clear is lit as with the box's
// shadows off, except within one pixel of the shadow's outline; moving and
// static lights, static and moving boxes alike. Also the bounds of the
// shadow pass: outlines of more than 1024 points, shadow polygons that
// outgrow their face's reservation, more casters than the frame memory can
// reserve for one face.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include "../raster/raster_scene.h"
#include "../scene/scene_control_support.h"
#include "../scene/scene_support.h"
#include "core/report_capture.h"
#include "core/messages.h"
#include "render/light/shadow_control.h"
#include "render/scene/scene_light.h"

namespace {

using namespace scene_control_testing;

constexpr std::int32_t width = 200, height = 150;
constexpr float focus = 100.0f;

// A face given with the way it should face: its corners are turned round
// when their winding makes the normal point the other way.
struct facing_face {
  std::vector<std::uint32_t> corners;
  vector outward;
};
std::vector<face_spec> oriented(const std::vector<vector>& v, const std::vector<facing_face>& faces) {
  std::vector<face_spec> out;
  for (const facing_face& f : faces) {
    const vector& a = v[f.corners[0]];
    const vector& b = v[f.corners[1]];
    const vector& c = v[f.corners[2]];
    const vector e1{b.x - a.x, b.y - a.y, b.z - a.z}, e2{c.x - a.x, c.y - a.y, c.z - a.z};
    const vector n{e1.y * e2.z - e1.z * e2.y, e1.z * e2.x - e1.x * e2.z, e1.x * e2.y - e1.y * e2.x};
    face_spec s{f.corners, 0};
    if (n.x * f.outward.x + n.y * f.outward.y + n.z * f.outward.z < 0.0f) std::reverse(s.corners.begin(), s.corners.end());
    out.push_back(s);
  }
  return out;
}

// A closed cylinder standing on the y axis through (cx, cz): n sides, two
// caps made of n triangles round their centres; one face group.
piece* cylinder(std::uint32_t n, float cx, float cz, float radius, float y0, float y1) {
  std::vector<vector> v{{cx, y1, cz}, {cx, y0, cz}};
  for (float y : {y1, y0})
    for (std::uint32_t i = 0; i < n; ++i) {
      const double a = 2.0 * 3.14159265358979 * double(i) / double(n);
      v.push_back(vector{cx + radius * float(std::cos(a)), y, cz + radius * float(std::sin(a))});
    }
  std::vector<facing_face> faces;
  auto top = [&](std::uint32_t i) { return 2 + i % n; };
  auto bottom = [&](std::uint32_t i) { return 2 + n + i % n; };
  for (std::uint32_t i = 0; i < n; ++i) {
    const vector radial{v[top(i)].x - cx, 0.0f, v[top(i)].z - cz};
    faces.push_back({{0, top(i), top(i + 1)}, {0, 1, 0}});
    faces.push_back({{1, bottom(i), bottom(i + 1)}, {0, -1, 0}});
    faces.push_back({{top(i), top(i + 1), bottom(i + 1), bottom(i)}, radial});
  }
  return make_piece(v, oriented(v, faces), {{0, std::uint32_t(faces.size())}});
}

// A comb: a slab x in [-w, w], y in [y_base, y_top], z in [z0, z0 + 2] with
// `teeth` triangular teeth hanging below y_base down to y_tip; one closed group.
piece* comb(std::uint32_t teeth, float w, float y_tip, float y_base, float y_top, float z0) {
  const float z1 = z0 + 2.0f;
  std::vector<vector> v;
  auto x_at = [&](std::uint32_t j) { return -w + 2.0f * w * float(j) / float(teeth); };
  for (std::uint32_t j = 0; j <= teeth; ++j) {
    v.push_back({x_at(j), y_base, z0});  // 4j: base front
    v.push_back({x_at(j), y_top, z0});   // 4j+1: top front
    v.push_back({x_at(j), y_base, z1});  // 4j+2: base back
    v.push_back({x_at(j), y_top, z1});   // 4j+3: top back
  }
  const std::uint32_t tips = std::uint32_t(v.size());
  for (std::uint32_t i = 0; i < teeth; ++i) {
    const float x = 0.5f * (x_at(i) + x_at(i + 1));
    v.push_back({x, y_tip, z0});
    v.push_back({x, y_tip, z1});
  }
  auto bf = [](std::uint32_t j) { return 4 * j; };
  auto tf = [](std::uint32_t j) { return 4 * j + 1; };
  auto bb = [](std::uint32_t j) { return 4 * j + 2; };
  auto tb = [](std::uint32_t j) { return 4 * j + 3; };
  std::vector<facing_face> faces;
  for (std::uint32_t i = 0; i < teeth; ++i) {
    const std::uint32_t pf = tips + 2 * i, pb = tips + 2 * i + 1;
    faces.push_back({{bf(i), bf(i + 1), tf(i + 1), tf(i)}, {0, 0, -1}});
    faces.push_back({{bb(i), tb(i), tb(i + 1), bb(i + 1)}, {0, 0, 1}});
    faces.push_back({{tf(i), tf(i + 1), tb(i + 1), tb(i)}, {0, 1, 0}});
    faces.push_back({{bf(i), pf, bf(i + 1)}, {0, 0, -1}});
    faces.push_back({{bb(i), bb(i + 1), pb}, {0, 0, 1}});
    faces.push_back({{bf(i), bb(i), pb, pf}, {-1, -0.3f, 0}});
    faces.push_back({{bf(i + 1), pf, pb, bb(i + 1)}, {1, -0.3f, 0}});
  }
  faces.push_back({{bf(0), tf(0), tb(0), bb(0)}, {-1, 0, 0}});
  faces.push_back({{bf(teeth), bb(teeth), tb(teeth), tf(teeth)}, {1, 0, 0}});
  return make_piece(v, oriented(v, faces), {{0, std::uint32_t(faces.size())}});
}

class Shadows : public scene_control_test {
 public:
  test_engine eng;
  scene_record scene{};
  room hall;
  piece* walls = nullptr;
  piece* box = nullptr;
  std::vector<piece*> extras;
  std::vector<piece*> room_pieces;
  connect_point unit;
  camera cam;
  static inline scene_light* unit_light = nullptr;
  // Pieces that the unit enters for the frame when the room is drawn.
  static inline std::vector<piece*> moving;
  vector box_low{-10, -100, 40}, box_high{10, -80, 60};

  void SetUp() override {
    scene_control_test::SetUp();
    eng.start(width, height);
    hall.init();
    scene.room_count = 1;
    scene.rooms = &hall;
    unit.init(&on_room_visible);
    hall.connector.connect(0, &unit);
    std::vector<face_spec> inward = cube_faces();
    for (face_spec& f : inward) std::swap(f.corners[1], f.corners[3]);
    walls = make_piece(cube_vertices(200.0f, vector{-100, -100, -100}), inward, {{0, 6}});
    EXPECT_EQ(walls->build_geometry(), 1);
    box = make_piece(cube_vertices(20.0f, box_low), cube_faces(), {{0, 6}});
    EXPECT_EQ(box->build_geometry(), 1);
    for (piece* p : {walls, box}) prepare(p);
    set_room_pieces({walls, box});
    place_camera(&cam, vector{0, 0, -60}, vector{0, -0.9f, 1}, &hall, width, height, focus);
    scene_control.set_scene(&scene);
  }
  void TearDown() override {
    scene_control.clear_scene();
    unit.disconnect_all();
    hall.pieces = nullptr;
    hall.piece_count = 0;
    hall.release();
    walls->destroy();
    box->destroy();
    for (piece* p : extras) p->destroy();
    unit_light = nullptr;
    moving.clear();
    scene_control_test::TearDown();
  }
  void prepare(piece* p) {
    const vector grey{0.25f, 0.25f, 0.25f};
    p->in_room = &hall;
    p->set_ambient(&grey);
    p->set_brightness_resistance(1.0f);
    p->flags |= piece_flag::receives_shadows;
  }
  piece* add_extra(piece* p) {
    EXPECT_EQ(p->build_geometry(), 1);
    prepare(p);
    extras.push_back(p);
    return p;
  }
  // The room's static pieces (the test owns the array).
  void set_room_pieces(std::vector<piece*> pieces) {
    room_pieces = std::move(pieces);
    hall.pieces = room_pieces.data();
    hall.piece_count = std::uint32_t(room_pieces.size());
  }
  static std::int32_t on_room_visible(connect_point*, command* cmd) {
    if (command_int(cmd, 0) != msg_room_visible) return 0;
    if (unit_light) scene_control.add_frame_light(unit_light);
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
  // A frame lit by `light` made static: precalculated, then drawn.
  std::vector<std::uint32_t> static_frame(scene_light* light) {
    unit_light = nullptr;
    const std::uint32_t flags = light->flags;
    light->flags = scene_light::static_light;
    scene.light_count = 1;
    scene.lights = light;
    scene_control.precalculate_static_light_effect();
    std::vector<std::uint32_t> image = frame();
    scene_control.delete_static_light_effect();
    scene.light_count = 0;
    scene.lights = nullptr;
    light->flags = flags;
    return image;
  }
  // The segment from a to b against the box (slab test), strictly inside it.
  bool blocked(vector a, vector b) const {
    float t0 = 0.0f, t1 = 1.0f;
    const float o[3] = {a.x, a.y, a.z}, d[3] = {b.x - a.x, b.y - a.y, b.z - a.z};
    const float lo[3] = {box_low.x, box_low.y, box_low.z}, hi[3] = {box_high.x, box_high.y, box_high.z};
    for (int k = 0; k < 3; ++k) {
      if (d[k] == 0.0f) {
        if (o[k] <= lo[k] || o[k] >= hi[k]) return false;
        continue;
      }
      float ta = (lo[k] - o[k]) / d[k], tb = (hi[k] - o[k]) / d[k];
      if (ta > tb) std::swap(ta, tb);
      t0 = std::max(t0, ta);
      t1 = std::min(t1, tb);
      if (t0 >= t1) return false;
    }
    return true;
  }
  // Per pixel: -1 not a floor pixel, else whether its ray to the light is blocked.
  std::vector<int> floor_status(const vector& light) const {
    placement pose;
    placement::invert(&pose, &cam.view);
    const vector eye{0, 0, -60};
    std::vector<int> status(std::size_t(width) * height, -1);
    for (std::int32_t py = 0; py < height; ++py)
      for (std::int32_t px = 0; px < width; ++px) {
        const vector local{(float(px) + 0.5f - width / 2) / focus, (height / 2 - (float(py) + 0.5f)) / focus, 1.0f};
        vector d;
        placement::rotate(&d, &local, &pose);
        if (d.y >= 0.0f) continue;
        const float t = (-100.0f - eye.y) / d.y;
        const vector p{eye.x + d.x * t, -100.0f, eye.z + d.z * t};
        if (std::fabs(p.x) > 98.0f || std::fabs(p.z) > 98.0f) continue;
        if (blocked(eye, p)) continue;  // the box itself
        status[std::size_t(py) * width + px] = blocked(vector{p.x, p.y + 0.1f, p.z}, light) ? 1 : 0;
      }
    return status;
  }
  // Whether a floor pixel lies within one pixel of the shadow's outline.
  static bool near_outline(const std::vector<int>& status, std::int32_t px, std::int32_t py) {
    const int own = status[std::size_t(py) * width + px];
    for (int dy = -1; dy <= 1; ++dy)
      for (int dx = -1; dx <= 1; ++dx) {
        const int s = status[std::size_t(py + dy) * width + px + dx];
        if (s >= 0 && s != own) return true;
      }
    return false;
  }
  // Shadowed floor pixels get none of the light and are darker than with the
  // box's shadows off; clear ones are lit as with them off. The number of
  // shadowed and clear pixels checked.
  std::pair<int, int> check_shadow(const std::vector<int>& status, const std::vector<std::uint32_t>& none,
                                   const std::vector<std::uint32_t>& off, const std::vector<std::uint32_t>& on,
                                   const std::string& name) const {
    auto sum = [](std::uint32_t v) { return (v >> 16 & 0xFF) + (v >> 8 & 0xFF) + (v & 0xFF); };
    int shadowed = 0, clear = 0;
    for (std::int32_t py = 1; py + 1 < height; ++py)
      for (std::int32_t px = 1; px + 1 < width; ++px) {
        const std::size_t i = std::size_t(py) * width + px;
        if (status[i] < 0 || near_outline(status, px, py)) continue;
        if (status[i] == 1) {
          if (off[i] == none[i]) continue;  // beyond the light's reach
          EXPECT_EQ(on[i], none[i]) << name << ": pixel " << px << "," << py << " lies in the box's shadow";
          EXPECT_LT(sum(on[i]), sum(off[i])) << name << ": darker than with the box's shadows off";
          ++shadowed;
        } else {
          EXPECT_EQ(on[i], off[i]) << name << ": pixel " << px << "," << py << " sees the light";
          ++clear;
        }
      }
    return {shadowed, clear};
  }
  static scene_light make_light(vector at) {
    scene_light light{};
    light.init();
    light.color = vector{1.0f, 1.0f, 1.0f};
    light.radius = 160.0f;
    light.position = at;
    return light;
  }
};

TEST_F(Shadows, TheBoxShadowsExactlyTheFloorPixelsWhoseRayToTheLightItBlocks) {
  struct light_case {
    const char* name;
    vector position;
  };
  const light_case cases[] = {{"light above and behind", {5, -40, 90}}, {"light low at the side", {-50, -70, 40}}};
  for (const light_case& c : cases) {
    scene_light light = make_light(c.position);
    light.in_room = &hall;
    unit_light = nullptr;
    const std::vector<std::uint32_t> none = frame();
    unit_light = &light;
    box->flags &= ~piece_flag::casts_shadows;
    const std::vector<std::uint32_t> off = frame();
    box->flags |= piece_flag::casts_shadows;
    const std::vector<std::uint32_t> on = frame();
    raster_test::write_png(std::string("shadow_") + (c.position.x < 0 ? "side" : "behind"));
    const auto [shadowed, clear] = check_shadow(floor_status(c.position), none, off, on, c.name);
    EXPECT_GT(shadowed, 50) << c.name;
    EXPECT_GT(clear, 500) << c.name;

    // The same light made static: precalculated, walked from its effect
    // graph each frame, it shadows the same pixels.
    EXPECT_EQ(static_frame(&light), on) << c.name << ": static and moving light give the same shadowed image";
  }
}

// The box entered by a unit each frame instead of standing in the room: its
// shadow is made per frame, also on the precalculated floor of a static
// light, and darkens the pixels that the precalculated shadow of the static
// box darkens.
TEST_F(Shadows, AMovingBoxShadowsThePixelsThatTheStaticBoxShadows) {
  const vector positions[] = {{5, -40, 90}, {-50, -70, 40}};
  for (const vector& at : positions) {
    const std::string name = at.x < 0 ? "side" : "behind";
    scene_light light = make_light(at);
    light.in_room = &hall;
    set_room_pieces({walls, box});
    moving.clear();
    unit_light = nullptr;
    const std::vector<std::uint32_t> none = frame();
    const std::vector<std::uint32_t> precalculated = static_frame(&light);
    raster_test::write_png("shadow_static_box_" + name);

    set_room_pieces({walls});
    moving = {box};
    const std::vector<int> status = floor_status(at);
    box->flags &= ~piece_flag::casts_shadows;
    unit_light = &light;
    const std::vector<std::uint32_t> off = frame();
    const std::vector<std::uint32_t> static_off = static_frame(&light);
    box->flags |= piece_flag::casts_shadows;
    unit_light = &light;
    const std::vector<std::uint32_t> on = frame();
    raster_test::write_png("shadow_moving_box_" + name);
    const std::vector<std::uint32_t> static_on = static_frame(&light);
    raster_test::write_png("shadow_moving_box_static_light_" + name);

    EXPECT_EQ(off, static_off) << name << ": without shadows both lights light alike";
    const auto moving_light = check_shadow(status, none, off, on, name + ", moving light");
    const auto static_light = check_shadow(status, none, off, static_on, name + ", static light");
    EXPECT_GT(moving_light.first, 50) << name;
    EXPECT_GT(static_light.first, 50) << name;
    int compared = 0;
    for (std::int32_t py = 1; py + 1 < height; ++py)
      for (std::int32_t px = 1; px + 1 < width; ++px) {
        const std::size_t i = std::size_t(py) * width + px;
        if (status[i] < 0 || near_outline(status, px, py)) continue;
        EXPECT_EQ(static_on[i], precalculated[i]) << name << ": pixel " << px << "," << py;
        ++compared;
      }
    EXPECT_GT(compared, 1000) << name;
  }
}

// A box behind the camera is never drawn, yet it shadows the floor in view:
// the light pass places and classifies every piece of the rooms it reaches.
TEST_F(Shadows, ABoxOutOfViewShadowsTheFloorInView) {
  box_low = vector{-10, -100, -90};
  box_high = vector{10, -75, -70};
  std::vector<vector> corners = cube_vertices(1.0f);
  for (vector& v : corners)
    v = vector{box_low.x + v.x * (box_high.x - box_low.x), box_low.y + v.y * (box_high.y - box_low.y),
               box_low.z + v.z * (box_high.z - box_low.z)};
  piece* behind = add_extra(make_piece(corners, cube_faces(), {{0, 6}}));
  set_room_pieces({walls, behind});
  scene_light light = make_light(vector{0, -70, -98});
  light.in_room = &hall;
  unit_light = nullptr;
  const std::vector<std::uint32_t> none = frame();
  unit_light = &light;
  behind->flags &= ~piece_flag::casts_shadows;
  const std::vector<std::uint32_t> off = frame();
  behind->flags |= piece_flag::casts_shadows;
  const std::vector<std::uint32_t> on = frame();
  raster_test::write_png("shadow_out_of_view");
  const std::vector<int> status = floor_status(light.position);
  const auto [shadowed, clear] = check_shadow(status, none, off, on, "moving light");
  EXPECT_GT(shadowed, 200);
  EXPECT_GT(clear, 500);
  const auto from_static = check_shadow(status, none, off, static_frame(&light), "static light");
  EXPECT_EQ(from_static.first, shadowed);
}

// A static tile under the moving box, out of view in one frame and in view
// in the next, gets the box's shadow in the first frame it is seen: its static
// record is listed by its role of that frame.
TEST_F(Shadows, AStaticReceiverComingIntoViewGetsTheMovingShadowAtOnce) {
  piece* tile = add_extra(make_piece({{-30, -99.5f, 30}, {30, -99.5f, 30}, {30, -99.5f, 90}, {-30, -99.5f, 90}},
                                     {face_spec{{0, 3, 2, 1}, 0}}, {{0, 1}}));
  ASSERT_GT(tile->normal_of(0)->y, 0.5f);
  set_room_pieces({walls, tile});
  moving = {box};
  scene_light light = make_light(vector{5, -40, 90});
  light.in_room = &hall;
  light.flags = scene_light::static_light;
  scene.light_count = 1;
  scene.lights = &light;
  scene_control.precalculate_static_light_effect();
  const std::vector<std::uint32_t> seen = frame();
  const std::vector<std::uint32_t> again = frame();
  EXPECT_EQ(again, seen);
  box->flags &= ~piece_flag::casts_shadows;
  const std::vector<std::uint32_t> off = frame();
  box->flags |= piece_flag::casts_shadows;
  EXPECT_NE(seen, off) << "the box shadows the tile";
  place_camera(&cam, vector{0, 0, -60}, vector{0, 1, 0.2f}, &hall, width, height, focus);
  frame();
  place_camera(&cam, vector{0, 0, -60}, vector{0, -0.9f, 1}, &hall, width, height, focus);
  EXPECT_EQ(frame(), seen) << "the first frame with the tile in view";
  scene_control.delete_static_light_effect();
  scene.light_count = 0;
  scene.lights = nullptr;
}

// A moving tile on the floor in the static box's shadow, receiving only and
// also casting (its two lists), the box in view (so that it both casts and
// receives) and behind the camera (out of view, casting only): under a
// static light the box shadows the tile as under the same light moving. The
// static records out of view and the casters' outlines are listed and
// brought to the camera for a moving receiver of either role.
TEST_F(Shadows, AStaticBoxShadowsAMovingTileAsTheMovingLightDoes) {
  piece* tile = add_extra(make_piece({{-60, -99.5f, -50}, {60, -99.5f, -50}, {60, -99.5f, 90}, {-60, -99.5f, 90}},
                                     {face_spec{{0, 3, 2, 1}, 0}}, {{0, 1}}));
  ASSERT_GT(tile->normal_of(0)->y, 0.5f);
  std::vector<vector> corners = cube_vertices(1.0f);
  for (vector& v : corners) v = vector{-10 + v.x * 20, -100 + v.y * 25, -90 + v.z * 20};
  piece* behind = add_extra(make_piece(corners, cube_faces(), {{0, 6}}));
  struct box_case {
    const char* name;
    piece* box;
    vector light;
  };
  for (const box_case& c : {box_case{"box in view", box, {5, -40, 90}}, box_case{"box out of view", behind, {0, -70, -98}}}) {
    set_room_pieces({walls, c.box});
    moving = {tile};
    scene_light light = make_light(c.light);
    light.in_room = &hall;
    for (bool casts : {false, true}) {
      SCOPED_TRACE(std::string(c.name) + (casts ? ", the tile casts too" : ", the tile receives only"));
      if (casts)
        tile->flags |= piece_flag::casts_shadows;
      else
        tile->flags &= ~piece_flag::casts_shadows;
      unit_light = &light;
      c.box->flags &= ~piece_flag::casts_shadows;
      const std::vector<std::uint32_t> off = frame();
      c.box->flags |= piece_flag::casts_shadows;
      unit_light = &light;
      const std::vector<std::uint32_t> on = frame();
      EXPECT_NE(on, off) << "the box shadows the tile";
      EXPECT_EQ(static_frame(&light), on) << "static and moving light shadow the moving tile alike";
      raster_test::write_png(std::string("shadow_on_moving_tile_") + (c.box == box ? "box_in_view" : "box_behind") +
                             (casts ? "_casting" : ""));
    }
  }
}

// An outline walk stops at 1024 points: a cylinder lit on its top cap only
// has as many outline points as sides; with more than 1024 it casts nothing,
// under a moving and a static light, and nothing is written past the room.
TEST_F(Shadows, AnOutlineOfMoreThan1024PointsCastsNoShadow) {
  struct outline_case {
    std::uint32_t sides;
    std::uint32_t outline_points;  // 0: none
  };
  const outline_case cases[] = {{1000, 1000}, {1024, 1024}, {1025, 0}, {1200, 0}};
  for (const outline_case& c : cases) {
    piece* drum = add_extra(cylinder(c.sides, 0.0f, 50.0f, 10.0f, -90.0f, -80.0f));
    set_room_pieces({walls, drum});
    // The walk itself, on the lit top cap.
    std::vector<std::uint8_t> bytes(drum->face_count + drum->group_count, 0);
    for (std::uint32_t i = 0; i < drum->face_count; ++i)
      if (drum->normal_of(i)->y > 0.5f) bytes[i] = face_lit;
    drum->face_flags = bytes.data();
    drum->group_flags = bytes.data() + drum->face_count;
    std::vector<std::uint32_t> offsets(outline_capacity);
    EXPECT_EQ(walk_outline(drum, 0, offsets.data()), c.outline_points) << c.sides << " sides";
    drum->face_flags = drum->group_flags = nullptr;

    scene_light light = make_light(vector{0, -40, 50});
    light.in_room = &hall;
    unit_light = &light;
    drum->flags &= ~piece_flag::casts_shadows;
    const std::vector<std::uint32_t> off = frame();
    const std::vector<std::uint32_t> static_off = static_frame(&light);
    drum->flags |= piece_flag::casts_shadows;
    unit_light = &light;
    const std::vector<std::uint32_t> on = frame();
    raster_test::write_png("shadow_drum_" + std::to_string(c.sides));
    const std::vector<std::uint32_t> static_on = static_frame(&light);
    if (c.outline_points) {
      EXPECT_NE(on, off) << c.sides << " sides: the drum shadows the floor";
      EXPECT_NE(static_on, static_off) << c.sides << " sides, static light";
    } else {
      EXPECT_EQ(on, off) << c.sides << " sides: no outline, no shadow";
      EXPECT_EQ(static_on, static_off) << c.sides << " sides, static light";
    }
  }
}

// Shadow polygons that need more points than their face's reservation
// holds (combs whose teeth reach through the floor: the cut at the floor adds
// a point per tooth) are left out, per frame and in the precalculation of a
// static light, and the frame goes on; the combs whose polygons still fit in
// what the others leave of the floor's reservation shadow it. A box beside
// them keeps its whole shadow: every caster keeps its own share.
TEST_F(Shadows, ShadowsOutgrowingTheirReservationAreLeftOut) {
  std::vector<piece*> combs;
  for (float z : {30.0f, 50.0f, 70.0f}) combs.push_back(add_extra(comb(16, 30.0f, -103.0f, -98.0f, -85.0f, z)));
  box_low = vector{55, -100, 40};
  box_high = vector{75, -80, 60};
  piece* beside = add_extra(make_piece(cube_vertices(20.0f, box_low), cube_faces(), {{0, 6}}));
  std::vector<piece*> pieces{walls};
  pieces.insert(pieces.end(), combs.begin(), combs.end());
  pieces.push_back(beside);
  set_room_pieces(pieces);
  scene_light light = make_light(vector{0, -60, 0});
  light.in_room = &hall;
  auto casting = [&](bool combs_cast, bool box_casts) {
    for (piece* c : combs) c->flags = combs_cast ? c->flags | piece_flag::casts_shadows : c->flags & ~piece_flag::casts_shadows;
    beside->flags = box_casts ? beside->flags | piece_flag::casts_shadows : beside->flags & ~piece_flag::casts_shadows;
    unit_light = &light;
  };
  unit_light = nullptr;
  const std::vector<std::uint32_t> none = frame();
  casting(false, false);
  const std::vector<std::uint32_t> off = frame();
  const std::vector<std::uint32_t> static_off = static_frame(&light);
  casting(false, true);
  const std::vector<std::uint32_t> box_only = frame();
  const std::vector<std::uint32_t> static_box_only = static_frame(&light);
  casting(true, true);
  const std::vector<std::uint32_t> on = frame();
  raster_test::write_png("shadow_combs");
  const std::vector<std::uint32_t> static_on = static_frame(&light);
  EXPECT_NE(on, box_only) << "the combs shadow the floor";
  EXPECT_NE(static_on, static_box_only) << "static light";
  casting(true, true);
  EXPECT_EQ(frame(), on) << "the next frame leaves out the same";

  const std::vector<int> status = floor_status(light.position);
  const auto [shadowed, clear] = check_shadow(status, none, off, box_only, "the box alone");
  EXPECT_GT(shadowed, 50);
  int kept = 0;
  for (std::int32_t py = 1; py + 1 < height; ++py)
    for (std::int32_t px = 1; px + 1 < width; ++px) {
      const std::size_t i = std::size_t(py) * width + px;
      if (status[i] != 1 || near_outline(status, px, py) || off[i] == none[i]) continue;
      EXPECT_EQ(on[i], none[i]) << "pixel " << px << "," << py << " lies in the box's shadow";
      EXPECT_EQ(static_on[i], none[i]) << "static light, pixel " << px << "," << py;
      ++kept;
    }
  EXPECT_EQ(kept, shadowed);
}

// Every face reserves room for the shadows of all the light's casters: with
// sixteen thousand small quads between the light and the floor one face's
// reservation is more than the frame memory gives in one piece, and the
// frame ends in the memory's report instead of writing past it.
TEST_F(Shadows, MoreCastersThanTheFrameMemoryCanReserveEndInTheReport) {
  for (std::uint32_t n = 0; n < 16; ++n) {
    std::vector<vector> v;
    std::vector<face_spec> faces;
    for (std::uint32_t i = 0; i < 1000; ++i) {
      const float x = -80.0f + float(i % 40) * 4.0f, z = -60.0f + float(n * 25 + i / 40) * 0.4f;
      const std::uint32_t b = std::uint32_t(v.size());
      for (const vector& c : {vector{x, -30, z}, vector{x + 1, -30, z}, vector{x + 1, -30, z + 0.3f}, vector{x, -30, z + 0.3f}})
        v.push_back(c);
      faces.push_back(face_spec{{b, b + 1, b + 2, b + 3}, 0});
    }
    piece* tiles = add_extra(make_piece(v, faces, {{0, 1000}}));
    tiles->flags &= ~piece_flag::receives_shadows;
    EXPECT_EQ(tiles->group_count, 1000u);
    room_pieces.push_back(tiles);
  }
  set_room_pieces(room_pieces);
  static scene_light light = make_light(vector{0, -60, 20});
  light.in_room = &hall;
  EXPECT_REPORT(scene_report("memory_simple::create: A masodik darabnal nagyobbat akart foglalni !").c_str(),
                scene_code("E3397").c_str(), {
                  unit_light = &light;
                  frame();
                });
}

// Shadow data that contradicts itself ends the program: a lit face whose
// neighbour does not name it back stops the outline walk (E0027), and a
// group marked as having a static record that none of the lists holds stops
// the precalculation (E3093).
TEST_F(Shadows, ContradictoryShadowDataEndsInTheReport) {
  static scene_light light = make_light(vector{5, -40, 90});
  light.in_room = &hall;
  // The box's back (face 1) and top (face 3) are lit.
  ASSERT_GT(box->normal_of(1)->z, 0.5f);
  ASSERT_GT(box->normal_of(3)->y, 0.5f);
  static std::uint8_t marks[16];
  struct broken_case {
    const char* code;
    const char* message;
    void (*statement)(Shadows* t);
  };
  const broken_case cases[] = {
      {"E0027", "piece_shadow_info::create_outline(local): A szomszedos face-ben nincs hivatkozas az elozo face-re !",
       [](Shadows* t) {
         face& top = t->box->faces[3];
         for (std::uint32_t& n : top.neighbours)
           if (n == 1) n = 2;
         unit_light = &light;
         t->frame();
       }},
      {"E3093",
       "shadow_control::add_static_shadowing_piece_by_searching: Vegere ertunk a listanak, de nem talaltuk meg a "
       "piece-t !",
       [](Shadows* t) {
         std::memset(marks, 0, sizeof marks);
         t->box->face_flags = marks;
         t->box->group_flags = marks + t->box->face_count;
         t->box->group_flags[0] = group_has_shadow_info;
         t->static_frame(&light);
       }},
  };
  for (const broken_case& c : cases)
    EXPECT_REPORT(scene_report(c.message).c_str(), scene_code(c.code).c_str(), c.statement(this)) << c.code;
}

// The matching of a receiver R with a caster C: which enters the other's
// casters, by where the light and the spheres lie, in each mode.
TEST_F(Shadows, MatchingModesEnterCastersByWhereTheSpheresLie) {
  struct record_place {
    vector at;  // the group's centre relative to the light
    float radius;
  };
  struct match_case {
    const char* name;
    record_place r, c;
    // Per mode 0, 1, 2: C entered in R's casters, R entered in C's.
    bool c_on_r[3], r_on_c[3];
  };
  // Spheres apart whose cones overlap: side by side at one distance, or one
  // behind the other along the same ray.
  const match_case cases[] = {
      {"light inside R, spheres apart, R nearer", {{0, 0, 5}, 10}, {{0, 0, 40}, 5},
       {false, false, false}, {true, false, true}},
      {"light inside R, spheres overlap", {{0, 0, 5}, 10}, {{0, 0, 12}, 5}, {false, true, true}, {true, false, true}},
      {"light inside C, spheres apart", {{0, 0, 40}, 5}, {{0, 0, 5}, 10}, {false, true, true}, {false, false, false}},
      {"spheres overlap", {{0, 0, 40}, 5}, {{0, 0, 46}, 5}, {false, true, true}, {true, false, true}},
      {"apart, cones apart", {{-30, 0, 40}, 5}, {{30, 0, 40}, 5}, {false, false, false}, {false, false, false}},
      {"apart, cones overlap, equally far", {{0, 0, 50}, 29}, {{30, 0, 40}, 2}, {false, true, true}, {true, false, true}},
      {"apart, cones overlap, R nearer", {{0, 0, 20}, 5}, {{0, 0, 60}, 8}, {false, false, false}, {true, false, true}},
      {"apart, cones overlap, C nearer", {{0, 0, 60}, 8}, {{0, 0, 20}, 5}, {false, true, true}, {false, false, false}},
  };
  auto record = [](const record_place& s) {
    piece_shadow_info r{};
    r.to_group = s.at;
    r.group_radius = s.radius;
    float radius = s.radius;
    float d2;
    if (sphere_to_distance_100(&r.cone_centre, &r.cone_radius, &d2, &s.at, &radius)) r.flags |= shadow_flag::light_inside;
    r.distance_squared = d2;
    r.casters = empty_chain;
    return r;
  };
  auto holds = [](std::uintptr_t* chain, const piece_shadow_info* p) {
    bool found = false;
    for (std::uintptr_t* slot = scene_control.chains.first_slot(*chain); slot;
         slot = scene_control.chains.next_slot(*chain, slot))
      found = found || *slot == reinterpret_cast<std::uintptr_t>(p);
    if (*chain != empty_chain) scene_control.chains.clear(chain);
    return found;
  };
  for (const match_case& m : cases)
    for (std::int32_t mode = 0; mode < 3; ++mode) {
      piece_shadow_info r = record(m.r), c = record(m.c);
      match_shadow_casters(&r, &c, mode);
      EXPECT_EQ(holds(&r.casters, &c), m.c_on_r[mode]) << m.name << ", mode " << mode << ": C shadows R";
      EXPECT_EQ(holds(&c.casters, &r), m.r_on_c[mode]) << m.name << ", mode " << mode << ": R shadows C";
    }
}

}  // namespace
