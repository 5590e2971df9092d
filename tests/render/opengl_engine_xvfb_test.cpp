// The OpenGL engine's frame under an X server with Mesa: the frustum of the
// camera's light map view, and the light map laid over the frame in 64 x 64
// tiles (128 x 96: two tiles a row, two rows), read back from the frame.
// Skipped without a display.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/memory_test_support.h"
#include "platform/host/window.h"
#include "platform/opengl_link.h"
#include "render/engine.h"
#include "render/hardware/hardengine_control.h"

namespace {

class OpenGlEngineXvfb : public memory_system_test {};

std::intptr_t plain_procedure(host_window* window, std::uint32_t message, std::uintptr_t first, std::intptr_t second) {
  return host_default_window_procedure(window, message, first, second);
}

TEST_F(OpenGlEngineXvfb, TheLightMapMultipliesTheFrameTileByTile) {
  if (!host_display_present()) GTEST_SKIP() << "no display";
  ASSERT_EQ(opengl.load(), 1);
  ASSERT_TRUE(host_register_class("VeskOpenGlEngineTest", plain_procedure));
  host_window* window = host_create_window("VeskOpenGlEngineTest", "gl", host_ws_caption, 0, 0, 640, 480);
  ASSERT_NE(window, nullptr);
  host_show_window(window, 1);
  host_device_context* dc = host_get_dc(window);
  const host_pixel_format_descriptor descriptor = opengl_game_thread_pixel_format();
  ASSERT_TRUE(host_set_pixel_format(dc, host_choose_pixel_format(dc, &descriptor), &descriptor));
  host_gl_context* context = gl.wglCreateContext(dc);
  ASSERT_NE(context, nullptr);
  ASSERT_TRUE(gl.wglMakeCurrent(dc, context));

  // The light map: 128 x 96, white where x < 64 (the first tile of each
  // row), black elsewhere.
  std::vector<std::uint8_t> work(engine_work_memory_size);
  engine__set_defaults();
  engine__set_error_handler(fatalerror);
  engine__set_work_memory(work.data(), work.data() + work.size());
  engine_screen s{nullptr, 128, 96, 256, 0xF800, 0x07E0, 0x001F, 2, 16};
  engine__set_defined_screen_and_alloc_static_members(&s, 1);
  engine__get_defined_screen(&s);
  ASSERT_NE(s.pixels, nullptr);
  for (int y = 0; y < 96; ++y) {
    auto* row = reinterpret_cast<std::uint16_t*>(s.pixels + y * s.bytes_per_row);
    for (int x = 0; x < 128; ++x) row[x] = x < 64 ? 0xFFFF : 0x0000;
  }

  opengl_interface& engine = hardengine_control.opengl;
  engine.init();
  engine.set_size(640, 480);
  engine.set_light_map(128);
  EXPECT_EQ(engine.light_map_height, 96);
  engine.on = 1;
  opengl_engine.tile_buffer = static_cast<std::uint8_t*>(global_memory.allocate(opengl_tile_side * opengl_tile_side * 4));
  gl.glGenTextures(1, &opengl_engine.light_map_texture);
  gl.glEnable(GL_TEXTURE_2D);
  gl.glTexEnvf(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, static_cast<GLfloat>(GL_DECAL));

  // A camera with near 1 and focus 64, the light map view's centre at (64,
  // 48): its pixels run from -0.5 to 127.5 and from -0.5 to 95.5, so the
  // frustum reaches from (-64.5 / 64) to 63.5 / 64 across and from
  // 48.5 / 64 down to -47.5 / 64.
  auto saved_camera = hardware_active_camera_view;
  hardware_active_camera_view = [](float* near_distance, float* focus) -> std::int32_t {
    *near_distance = 1.0f;
    *focus = 64.0f;
    return 1;
  };
  gl.glClearColor(0.2f, 0.4f, 0.6f, 1.0f);
  engine.frame_begin();
  EXPECT_FLOAT_EQ(opengl_engine.frustum_left, -64.5f / 64);
  EXPECT_FLOAT_EQ(opengl_engine.frustum_right, 63.5f / 64);
  EXPECT_FLOAT_EQ(opengl_engine.frustum_top, 48.5f / 64);
  EXPECT_FLOAT_EQ(opengl_engine.frustum_bottom, -47.5f / 64);
  engine.draw_light_map();

  struct probe {
    int x, y;  // GL's rows count from the bottom
    int r, g, b;
  };
  // Twice (51, 102, 153) under white, clamped; black under black.
  const probe probes[] = {{100, 100, 102, 204, 255}, {200, 400, 102, 204, 255}, {400, 100, 0, 0, 0}, {600, 400, 0, 0, 0}};
  for (const probe& p : probes) {
    SCOPED_TRACE(std::to_string(p.x) + ", " + std::to_string(p.y));
    GLubyte pixel[4] = {};
    gl.glPixelStorei(GL_PACK_ALIGNMENT, 1);
    gl.glReadPixels(p.x, p.y, 1, 1, GL_RGBA, GL_UNSIGNED_BYTE, pixel);
    EXPECT_NEAR(pixel[0], p.r, 2);
    EXPECT_NEAR(pixel[1], p.g, 2);
    EXPECT_NEAR(pixel[2], p.b, 2);
  }
  engine.frame_end();

  hardware_active_camera_view = saved_camera;
  gl.glDeleteTextures(1, &opengl_engine.light_map_texture);
  global_memory.release_piece(opengl_engine.tile_buffer);
  opengl_engine.tile_buffer = nullptr;
  engine.on = 0;
  gl.wglMakeCurrent(nullptr, nullptr);
  gl.wglDeleteContext(context);
  host_destroy_window(window);
  opengl.unload();
}

}  // namespace
