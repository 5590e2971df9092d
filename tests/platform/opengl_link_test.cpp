// The OpenGL link table: every entry on its stub until the library is loaded,
// each stub ending the program with its own name, a library lacking a name
// given up whole; under Xvfb with Mesa the real table and a context current
// on a game thread.
#include <gtest/gtest.h>

#include <atomic>
#include <cstring>
#include <thread>

#include "core/report_capture.h"
#include "platform/host/gl_context.h"
#include "platform/host/window.h"
#include "platform/opengl_link.h"

#if defined(VESK_HAVE_X11)
#include <X11/Xlib.h>
#endif

namespace {

const opengl_functions stubs = gl;

bool table_is_stubs() { return std::memcmp(&gl, &stubs, sizeof gl) == 0; }

TEST(OpenGlLink, EveryStubEndsTheProgramNamingItsEntry) {
  struct row {
    const char* message;
    void (*call)();
  };
  const row rows[] = {
      {"OpenGL function called without dynamic linking: _wglCopyContext", [] { gl.wglCopyContext(nullptr, nullptr, 0); }},
      {"OpenGL function called without dynamic linking: _wglMakeCurrent", [] { gl.wglMakeCurrent(nullptr, nullptr); }},
      {"OpenGL function called without dynamic linking: _wglUseFontBitmapsW",
       [] { gl.wglUseFontBitmapsW(nullptr, 0, 0, 0); }},
      {"OpenGL function called without dynamic linking: glAccum", [] { gl.glAccum(0, 0.0f); }},
      {"OpenGL function called without dynamic linking: glIndexMask", [] { gl.glIndexMask(0); }},
      {"OpenGL function called without dynamic linking: glGetString", [] { gl.glGetString(GL_VERSION); }},
      {"OpenGL function called without dynamic linking: glViewport", [] { gl.glViewport(0, 0, 1, 1); }},
  };
  for (const row& r : rows) {
    SCOPED_TRACE(r.message);
    EXPECT_REPORT(r.message, nullptr, r.call());
  }
}

TEST(OpenGlLink, WithoutTheLibraryEveryEntryKeepsItsStub) {
  opengl_link link{};
  EXPECT_EQ(link.load_from("libvesk_no_such_gl.so.1"), 0);
  EXPECT_EQ(link.module, nullptr);
  EXPECT_TRUE(table_is_stubs());
  // Unloading twice only sets the stubs again.
  link.unload();
  link.unload();
  EXPECT_EQ(link.module, nullptr);
  EXPECT_TRUE(table_is_stubs());
}

TEST(OpenGlLink, ALibraryLackingOneNameIsGivenUpWhole) {
  // Under the dummy video driver the host makes no GL contexts, so even the
  // whole library is given up: its WGL names are missing.
  const char* libraries[] = {VESK_FAKE_GL_SHORT, VESK_FAKE_GL};
  for (const char* path : libraries) {
    if (host_display_present() && std::strcmp(path, VESK_FAKE_GL) == 0) continue;
    SCOPED_TRACE(path);
    opengl_link link{};
    EXPECT_EQ(link.load_from(path), 0);
    EXPECT_EQ(link.module, nullptr);
    EXPECT_TRUE(table_is_stubs());
  }
}

std::intptr_t plain_procedure(host_window* window, std::uint32_t message, std::uintptr_t first, std::intptr_t second) {
  return host_default_window_procedure(window, message, first, second);
}

TEST(Xvfb, TheOpenGlTableLoadsAndAContextIsCurrentOnTheGameThread) {
  if (!host_display_present()) GTEST_SKIP() << "no display";
#if defined(VESK_HAVE_X11)
  XInitThreads();
#endif
  // A library without glViewport is given up even where contexts can be made.
  opengl_link shortened{};
  EXPECT_EQ(shortened.load_from(VESK_FAKE_GL_SHORT), 0);
  EXPECT_TRUE(table_is_stubs());

  ASSERT_EQ(opengl.load(), 1) << "Mesa's libGL.so.1 and a GL-capable video driver";
  ASSERT_NE(opengl.module, nullptr);
  EXPECT_NE(reinterpret_cast<void*>(gl.glViewport), reinterpret_cast<void*>(stubs.glViewport));
  EXPECT_NE(reinterpret_cast<void*>(gl.wglCreateContext), reinterpret_cast<void*>(stubs.wglCreateContext));

  ASSERT_TRUE(host_register_class("VeskOpenGlTest", plain_procedure));
  host_window* window = host_create_window("VeskOpenGlTest", "gl", host_ws_caption, 0, 0, 64, 48);
  ASSERT_NE(window, nullptr);
  host_show_window(window, 1);
  host_device_context* dc = host_get_dc(window);
  ASSERT_NE(dc, nullptr);
  const int saved = host_save_dc(dc);
  EXPECT_EQ(saved, 1);
  host_pixel_format_descriptor descriptor = opengl_window_thread_pixel_format();
  descriptor.color_bits = 16;
  const int format = host_choose_pixel_format(dc, &descriptor);
  ASSERT_NE(format, 0);
  ASSERT_TRUE(host_set_pixel_format(dc, format, &descriptor));

  // The game thread makes the context, draws and releases it; this thread
  // serves its requests as the window thread does.
  std::atomic<int> done{0};
  GLubyte pixel[4] = {0, 0, 0, 0};
  const GLubyte* renderer = nullptr;
  int made = 0, current = 0, swapped = 0, released = 0;
  std::thread game([&] {
    host_gl_context* context = gl.wglCreateContext(dc);
    made = context != nullptr;
    if (made) {
      EXPECT_EQ(gl.wglGetCurrentContext(), nullptr);
      current = gl.wglMakeCurrent(dc, context);
      EXPECT_EQ(gl.wglGetCurrentContext(), context);
      EXPECT_EQ(gl.wglGetCurrentDC(), dc);
      renderer = gl.glGetString(GL_RENDERER);
      gl.glViewport(0, 0, 64, 48);
      gl.glClearColor(1.0f, 0.0f, 1.0f, 1.0f);
      gl.glClear(GL_COLOR_BUFFER_BIT);
      gl.glPixelStorei(GL_PACK_ALIGNMENT, 1);
      gl.glReadPixels(3, 3, 1, 1, GL_RGBA, GL_UNSIGNED_BYTE, pixel);
      swapped = host_swap_buffers(dc);
      gl.wglMakeCurrent(nullptr, nullptr);
      EXPECT_EQ(gl.wglGetCurrentContext(), nullptr);
      released = gl.wglDeleteContext(context);
    }
    done = 1;
  });
  while (!done.load()) host_serve_requests();
  game.join();

  EXPECT_TRUE(made);
  EXPECT_TRUE(current);
  EXPECT_NE(renderer, nullptr);
  EXPECT_EQ(pixel[0], 255);
  EXPECT_EQ(pixel[1], 0);
  EXPECT_EQ(pixel[2], 255);
  EXPECT_TRUE(swapped);
  EXPECT_TRUE(released);
  EXPECT_TRUE(host_restore_dc(dc, saved));
  EXPECT_FALSE(host_restore_dc(dc, saved));
  host_destroy_window(window);
  opengl.unload();
  EXPECT_TRUE(table_is_stubs());
  EXPECT_EQ(opengl.module, nullptr);
}

}  // namespace
