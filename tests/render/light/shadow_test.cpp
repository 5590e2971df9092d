// Dynamic shadows: a box on the floor of a room and one light. Every floor
// pixel whose ray to the light (from 0.1 above the floor) is blocked by the
// box gets none of the light, every pixel whose ray is clear is lit as with
// the box's shadows off, except within one pixel of the shadow's outline.
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "../raster/raster_scene.h"
#include "../scene/scene_control_support.h"
#include "../scene/scene_support.h"
#include "core/messages.h"
#include "render/scene/scene_light.h"

namespace {

using namespace scene_control_testing;

constexpr std::int32_t width = 200, height = 150;
constexpr float focus = 100.0f;

class Shadows : public scene_control_test {
 protected:
  test_engine eng;
  scene_record scene{};
  room hall;
  piece* walls = nullptr;
  piece* box = nullptr;
  connect_point unit;
  camera cam;
  static inline scene_light* unit_light = nullptr;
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
    const vector grey{0.25f, 0.25f, 0.25f};
    for (piece* p : {walls, box}) {
      p->in_room = &hall;
      p->set_ambient(&grey);
      p->set_brightness_resistance(1.0f);
      p->flags |= piece_flag::receives_shadows;
      hall.add_piece(p);
    }
    hall.pieces_to_array();
    place_camera(&cam, vector{0, 0, -60}, vector{0, -0.9f, 1}, &hall, width, height, focus);
    scene_control.set_scene(&scene);
  }
  void TearDown() override {
    scene_control.clear_scene();
    unit.disconnect_all();
    hall.release();
    walls->destroy();
    box->destroy();
    unit_light = nullptr;
    scene_control_test::TearDown();
  }
  static std::int32_t on_room_visible(connect_point*, command* cmd) {
    if (command_int(cmd, 0) == msg_room_visible && unit_light) scene_control.add_frame_light(unit_light);
    return 0;
  }
  std::vector<std::uint32_t> frame() {
    cam.render();
    std::vector<std::uint32_t> out;
    for (std::int32_t y = 0; y < height; ++y)
      for (std::int32_t x = 0; x < width; ++x) out.push_back(eng.pixel(x, y));
    return out;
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
};

TEST_F(Shadows, TheBoxShadowsExactlyTheFloorPixelsWhoseRayToTheLightItBlocks) {
  scene_light light{};
  light.init();
  light.in_room = &hall;
  light.color = vector{1.0f, 1.0f, 1.0f};
  light.radius = 160.0f;
  struct light_case {
    const char* name;
    vector position;
  };
  const light_case cases[] = {{"light above and behind", {5, -40, 90}}, {"light low at the side", {-50, -70, 40}}};
  placement pose;
  placement::invert(&pose, &cam.view);
  const vector eye{0, 0, -60};
  for (const light_case& c : cases) {
    light.position = c.position;
    unit_light = nullptr;
    const std::vector<std::uint32_t> none = frame();
    unit_light = &light;
    box->flags &= ~piece_flag::casts_shadows;
    const std::vector<std::uint32_t> off = frame();
    box->flags |= piece_flag::casts_shadows;
    const std::vector<std::uint32_t> on = frame();
    raster_test::write_png(std::string("shadow_") + (c.position.x < 0 ? "side" : "behind"));
    // Per pixel: -1 not a floor pixel, else whether its ray to the light is blocked.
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
        status[std::size_t(py) * width + px] = blocked(vector{p.x, p.y + 0.1f, p.z}, c.position) ? 1 : 0;
      }
    int shadowed = 0, clear = 0;
    for (std::int32_t py = 1; py + 1 < height; ++py)
      for (std::int32_t px = 1; px + 1 < width; ++px) {
        const std::size_t i = std::size_t(py) * width + px;
        if (status[i] < 0) continue;
        bool edge = false;
        for (int dy = -1; dy <= 1; ++dy)
          for (int dx = -1; dx <= 1; ++dx) {
            const int s = status[std::size_t(py + dy) * width + px + dx];
            edge = edge || (s >= 0 && s != status[i]);
          }
        if (edge) continue;
        if (status[i] == 1) {
          if (off[i] == none[i]) continue;  // beyond the light's reach
          EXPECT_EQ(on[i], none[i]) << c.name << ": pixel " << px << "," << py << " lies in the box's shadow";
          auto sum = [](std::uint32_t v) { return (v >> 16 & 0xFF) + (v >> 8 & 0xFF) + (v & 0xFF); };
          EXPECT_LT(sum(on[i]), sum(off[i])) << "darker than with the box's shadows off";
          ++shadowed;
        } else {
          EXPECT_EQ(on[i], off[i]) << c.name << ": pixel " << px << "," << py << " sees the light";
          ++clear;
        }
      }
    EXPECT_GT(shadowed, 50) << c.name;
    EXPECT_GT(clear, 500) << c.name;

    // The same light made static: precalculated, walked from its effect
    // graph each frame, it shadows the same pixels.
    unit_light = nullptr;
    light.flags = scene_light::static_light;
    scene.light_count = 1;
    scene.lights = &light;
    scene_control.precalculate_static_light_effect();
    EXPECT_EQ(frame(), on) << c.name << ": static and moving light give the same shadowed image";
    scene_control.delete_static_light_effect();
    scene.light_count = 0;
    scene.lights = nullptr;
    light.flags = 0;
  }
}

}  // namespace
