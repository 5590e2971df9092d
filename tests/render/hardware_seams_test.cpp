// The hardware engines' seams filled by the textures and the camera: the
// engines read the real texture and keep their fields in its slots, and the
// camera turns onto the light map's grid for a frame and back.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/glide_link.h"
#include "render/hardware/glide_texture_memory.h"
#include "render/hardware/hardengine_control.h"
#include "render/hardware/hardware_textures.h"
#include "render/hardware/opengl_interface.h"
#include "render/scene/camera.h"
#include "render/scene/scene_frame.h"
#include "render/texture_support.h"

namespace {
using namespace texture_testing;

// Registers the providers and puts back the defaults afterwards, so that the
// other tests of this binary keep theirs.
class HardwareSeams : public texture_test {
 protected:
  void SetUp() override {
    texture_test::SetUp();
    saved_control = hardengine_control;
    saved_drop = hardware_drop_all_texture_copies;
    saved_view = hardware_active_camera_view;
    texture_register_hardware();
    camera_register_hardware();
  }
  void TearDown() override {
    release_device();
    hardengine_control = saved_control;
    hardware_drop_all_texture_copies = saved_drop;
    hardware_active_camera_view = saved_view;
    hardware__reset_texture_hooks();
    texture_hardware = {};
    scene_frame_register_hardware(nullptr);
    scene_frame.init();
    texture_test::TearDown();
  }
  hardengine_control_class saved_control{};
  void (*saved_drop)() = nullptr;
  std::int32_t (*saved_view)(float*, float*) = nullptr;
};

TEST_F(HardwareSeams, TheEnginesReadTheTextureAndKeepTheirFieldsInIt) {
  texture* t = texture_create(16, 4);
  t->enabled = 0;
  t->own_multiplier[1] = 0.5f;
  texture* u = texture_create(2, 8);
  const hardware_texture_hooks& h = hardware__texture_hooks();
  std::int32_t x = 0, y = 0;
  h.get_size(t, &x, &y);
  EXPECT_EQ(x, 16);
  EXPECT_EQ(y, 4);
  EXPECT_EQ(h.get_pixels(t), t->get_pixels());
  EXPECT_EQ(h.get_source_data(u), u->get_source_data());
  EXPECT_EQ(h.is_enabled(t), 0);
  EXPECT_EQ(h.is_enabled(u), 1);
  float m[3];
  h.get_color_multipliers(t, m);
  EXPECT_EQ(m[1], 0.5f);
  // Each texture's own Glide fields, built when it was made.
  glide_texture* gt = h.glide_fields(t);
  glide_texture* gu = h.glide_fields(u);
  EXPECT_EQ(static_cast<void*>(gt), static_cast<void*>(t->glide_slot));
  EXPECT_EQ(gt->large_lod, GR_LOD_16);
  EXPECT_EQ(gt->aspect, GR_ASPECT_4x1);
  EXPECT_EQ(gu->large_lod, GR_LOD_8);
  EXPECT_EQ(gu->aspect, GR_ASPECT_1x4);
  EXPECT_EQ(gt->card_block, nullptr);
  EXPECT_EQ(static_cast<void*>(h.opengl_fields(u)), static_cast<void*>(u->opengl_slot));
  EXPECT_EQ(h.opengl_fields(u)->has_object, 0u);
  // A face without texture still gets one texel, and Glide fields that
  // describe that one texel (what a download reads).
  h.get_size(nullptr, &x, &y);
  EXPECT_EQ(x * y, 1);
  glide_texture* none = h.glide_fields(nullptr);
  const GrTexInfo one = glide_texture_descriptor(none);
  EXPECT_EQ(one.largeLod, GR_LOD_1);
  EXPECT_EQ(one.smallLod, GR_LOD_1);
  EXPECT_EQ(one.aspectRatio, GR_ASPECT_1x1);
  EXPECT_EQ(one.data, static_cast<const void*>(h.get_pixels(nullptr)));

  // The software engine samples the fixed texel only while an engine draws.
  t->get_draw_size(&x, &y);
  EXPECT_EQ(x, 16);
  hardengine_control.engine = 2;
  hardengine_control.opengl.on = 1;
  t->get_draw_size(&x, &y);
  EXPECT_EQ(x * y, 1);
  EXPECT_EQ(*t->get_draw_pixels(), texture_hardware_texel);
  hardengine_control.opengl.on = 0;
  t->get_draw_size(&x, &y);
  EXPECT_EQ(x, 16);
  // Dropping every copy of textures without a copy leaves them as they are;
  // the untextured texel's card block goes back as a texture's does.
  glide_texture_block block{0, none, 0, 0, 0x1000, 2, nullptr, nullptr};
  none->card_block = &block;
  hardware_drop_all_texture_copies();
  EXPECT_EQ(gt->large_lod, GR_LOD_16);
  EXPECT_EQ(none->card_block, nullptr);
  EXPECT_EQ(block.free, 1u);
}

std::vector<std::string> frames;
void note_frame(camera* c) {
  clip_description d;
  engine__get_clip_description(&d);
  float near_distance = 0.0f, focus = 0.0f;
  const std::int32_t view = hardware_active_camera_view(&near_distance, &focus);
  frames.push_back(std::to_string(static_cast<int>(c->focus)) + " " + std::to_string(d.left) + " " +
                   std::to_string(d.top) + " " + std::to_string(d.right) + " " + std::to_string(d.bottom) + " " +
                   std::to_string(view) + " " + std::to_string(static_cast<int>(focus)));
}

TEST_F(HardwareSeams, TheCameraRendersOnTheLightMapGridAndComesBack) {
  scene_frame.init();  // keeps the registered hardware entries
  scene_frame.hooks.project_by_camera = note_frame;
  camera cam;
  cam.init();
  cam.set_rectangle_clip(-160, -120, 160, 120, 160, 120);
  scene_frame.active_camera = &cam;
  frames.clear();
  cam.render();  // no engine on: the camera's own view
  hardengine_control.engine = 1;
  hardengine_control.glide.on = 1;
  hardengine_control.glide.light_map_width = 256;
  hardengine_control.glide.light_map_height = 192;
  EXPECT_EQ(scene_frame.hooks.hardware_engine_on(), 1);
  cam.render();
  // 256 / 320 x 200 = 160; the clip covers the light map.
  EXPECT_EQ(frames, (std::vector<std::string>{"200 0 0 320 240 1 200", "160 0 0 256 192 1 160"}));
  EXPECT_EQ(cam.focus, 200.0f);
  EXPECT_EQ(cam.centre_x, 160.0f);
  EXPECT_EQ(cam.screen_rectangle[2], 320.0f);
  EXPECT_EQ(cam.rectangle[0], -160.0f);
  EXPECT_EQ(cam.clip_geometry[2].z, 200.0f);  // the clip window at the focus again
  // Between frames (where OpenGL's frame begins) the view is still the
  // light map's: the frustum must not show only its middle.
  float n = 0.0f, f = 0.0f;
  ASSERT_EQ(hardware_active_camera_view(&n, &f), 1);
  EXPECT_EQ(f, 160.0f);
  hardengine_control.glide.on = 0;
  ASSERT_EQ(hardware_active_camera_view(&n, &f), 1);
  EXPECT_EQ(f, 200.0f) << "no engine on: the camera's own focus";
  scene_frame.active_camera = nullptr;
  EXPECT_EQ(hardware_active_camera_view(&n, &f), 0);
}

}  // namespace
