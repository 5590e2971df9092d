// Lights in a drawn frame: a box room seen from inside, lit by a light of the
// room's light list or one that a unit enters for the frame. No light, a
// switched-off light and a light out of reach leave the ambient base colour;
// a light brightens the wall around its nearest point and leaves the far
// corners alone; both light lists give the same image.
#include <gtest/gtest.h>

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

class SceneLighting : public scene_control_test {
 protected:
  test_engine eng;
  scene_record scene{};
  room hall;
  piece* box = nullptr;
  connect_point unit;
  camera cam;
  static inline scene_light* unit_light = nullptr;

  void SetUp() override {
    scene_control_test::SetUp();
    eng.start(width, height);
    hall.init();
    scene.room_count = 1;
    scene.rooms = &hall;
    unit.init(&on_room_visible);
    hall.connector.connect(0, &unit);
    // A box of side 200 around the eye, its faces turned inwards.
    std::vector<face_spec> faces = cube_faces();
    for (face_spec& f : faces) std::swap(f.corners[1], f.corners[3]);
    box = make_piece(cube_vertices(200.0f, vector{-100, -100, -100}), faces, {{0, 6}});
    EXPECT_EQ(box->build_geometry(), 1);
    box->in_room = &hall;
    const vector grey{0.25f, 0.25f, 0.25f};
    box->set_ambient(&grey);
    box->set_brightness_resistance(1.0f);
    hall.add_piece(box);
    hall.pieces_to_array();
    place_camera(&cam, vector{0, 0, 0}, vector{0, 0, 1}, &hall, width, height, 80.0f);
    scene_control.set_scene(&scene);
  }
  void TearDown() override {
    scene_control.clear_scene();
    unit.disconnect_all();
    hall.release();
    box->destroy();
    unit_light = nullptr;
    const vector none{0, 0, 0};
    set_ambient_light(&none);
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
};

TEST_F(SceneLighting, LightsAddToTheAmbientBaseOnlyWhereTheyReach) {
  const vector ambient{0.125f, 0.125f, 0.125f};
  set_ambient_light(&ambient);
  const std::vector<std::uint32_t> dark = frame();
  const std::uint32_t base = dark[std::size_t(height / 2) * width + width / 2];
  EXPECT_NE(base, 0u);
  for (std::uint32_t p : dark) EXPECT_EQ(p, base) << "without lights every wall pixel has the base colour";
  raster_test::write_png("scene_light_none");

  scene_light light{};
  light.init();
  light.position = vector{0, 0, 70};
  light.in_room = &hall;
  light.radius = 60.0f;
  light.color = vector{1.5f, 1.0f, 0.5f};
  struct light_case {
    const char* name;
    std::uint32_t flags;
    float radius;
    bool room_list;
    bool lit;
  };
  const light_case cases[] = {
      {"unit's light", 0, 60.0f, false, true},
      {"room's light", scene_light::static_light, 60.0f, true, true},
      {"switched off", scene_light::switched_off, 60.0f, false, false},
      {"room's light switched off", scene_light::switched_off | scene_light::static_light, 60.0f, true, false},
      {"out of reach of the wall", 0, 25.0f, false, false},
  };
  std::vector<std::uint32_t> lit_image;
  for (const light_case& c : cases) {
    light.flags = c.flags;
    light.radius = c.radius;
    scene_light* listed[1] = {&light};
    hall.light_count = c.room_list ? 1 : 0;
    hall.lights = c.room_list ? listed : nullptr;
    unit_light = c.room_list ? nullptr : &light;
    const std::vector<std::uint32_t> image = frame();
    hall.light_count = 0;
    hall.lights = nullptr;
    EXPECT_EQ(light.flags, c.flags) << c.name << ": the frame's end leaves the loaded bits";
    if (!c.lit) {
      EXPECT_EQ(image, dark) << c.name;
      continue;
    }
    const std::uint32_t centre = image[std::size_t(height / 2) * width + width / 2];
    EXPECT_GT(centre & 0xFF0000, base & 0xFF0000) << c.name;
    EXPECT_GT(centre & 0xFF00, base & 0xFF00) << c.name;
    EXPECT_GT(centre & 0xFF0000, (centre & 0xFF) << 16) << c.name << ": red above blue";
    EXPECT_EQ(image[0], base) << c.name << ": the corner is out of the light's reach";
    std::size_t brighter = 0;
    for (std::size_t i = 0; i < image.size(); ++i) {
      EXPECT_GE(image[i] & 0xFF0000, dark[i] & 0xFF0000);
      brighter += image[i] != dark[i];
    }
    EXPECT_GT(brighter, image.size() / 20) << c.name;
    if (lit_image.empty()) {
      lit_image = image;
      raster_test::write_png("scene_light_on");
    } else {
      EXPECT_EQ(image, lit_image) << c.name << ": both light lists light the same pixels";
    }
  }

  // The same light made static: precalculated into the room's light list and
  // its effect graph, it lights the same pixels as when walked as a moving light.
  light.flags = scene_light::static_light;
  light.radius = 60.0f;
  scene.light_count = 1;
  scene.lights = &light;
  unit_light = nullptr;
  scene_control.precalculate_static_light_effect();
  ASSERT_NE(light.static_effect, nullptr);
  ASSERT_EQ(hall.light_count, 1u);
  EXPECT_EQ(hall.lights[0], &light);
  EXPECT_EQ(frame(), lit_image) << "static and moving light give the same image";
  light.flags = scene_light::static_light | scene_light::switched_off;
  EXPECT_EQ(frame(), dark) << "a static light switched off";
  scene_control.delete_static_light_effect();
  EXPECT_EQ(light.static_effect, nullptr);
  EXPECT_EQ(hall.light_count, 0u);
  scene.light_count = 0;
  scene.lights = nullptr;
}

}  // namespace
