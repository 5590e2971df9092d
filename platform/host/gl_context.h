// Our stand-in for the WGL context functions and the GDI device-context calls
// that an OpenGL rendering context needs, backed by SDL's GL contexts on the
// host's windows. It does not draw: the OpenGL functions themselves come from
// the OpenGL library. Threads: see each group.
//
// How each WGL entry maps onto SDL:
//   wglCreateContext       SDL_GL_CreateContext on the device context's window,
//                          run on the window thread (SDL creates contexts
//                          there only); the window thread's own current
//                          context is put back afterwards, so the new context
//                          is current nowhere until wglMakeCurrent.
//   wglCreateLayerContext  layer 0 is wglCreateContext; other layers: none.
//   wglMakeCurrent         SDL_GL_MakeCurrent on the calling thread (SDL allows
//                          it on any thread); (none, none) releases the
//                          calling thread's context.
//   wglDeleteContext       released on the calling thread when current there,
//                          then SDL_GL_DeleteContext on the window thread.
//   wglGetCurrentContext,  the calling thread's context and device context as
//   wglGetCurrentDC        wglMakeCurrent set them.
//   wglGetProcAddress      the GL library's glXGetProcAddressARB, or its own
//                          symbol (the library that host_gl_use_library gave).
//   wglCopyContext,        SDL has no way to copy state or share lists after
//   wglShareLists          creation: both answer 0 (failure).
//   wglUseFontBitmapsA/W   there are no system fonts to make lists from:
//                          answer 0 (failure).
#pragma once

#include <cstdint>

struct host_window;
struct host_device_context;
struct host_gl_context;
using host_gl_proc = void (*)();

// The pixel format record of a device context (the fields the choice reads).
struct host_pixel_format_descriptor {
  std::uint16_t size;  // sizeof (host_pixel_format_descriptor)
  std::uint16_t version;  // 1
  std::uint32_t flags;  // host_pfd_* below
  std::uint8_t pixel_type;  // host_pfd_type_rgba
  std::uint8_t color_bits;
  std::uint8_t alpha_bits;
  std::uint8_t depth_bits;
  std::uint8_t stencil_bits;
  std::uint8_t layer_type;  // 0: the main plane
};
enum : std::uint32_t {
  host_pfd_double_buffer = 0x01,
  host_pfd_draw_to_window = 0x04,
  host_pfd_support_opengl = 0x20,
};
enum : std::uint8_t { host_pfd_type_rgba = 0 };

// Window thread, once at start-up before the windows are made: 1 when the
// video driver makes GL contexts (windows created afterwards carry them, SDL
// loading its GL library with each); 0 with SDL's dummy or offscreen driver.
int host_gl_prepare();
// 1 once host_gl_prepare succeeded.
int host_gl_available();
// The OpenGL library, for wglGetProcAddress (null forgets it).
struct host_library;
void host_gl_use_library(host_library* library);

// Device contexts. Any thread: the record of the window (null for none),
// its saved states and its pixel format.
host_device_context* host_get_dc(host_window* window);
int host_release_dc(host_window* window, host_device_context* dc);
// A saved state's level (1, 2, ...), 0 on failure.
int host_save_dc(host_device_context* dc);
// Back to the state saved at level; 1 on success.
int host_restore_dc(host_device_context* dc, int level);
// The pixel format that serves the descriptor (1, our one format), or 0 when
// none does: no GL, not RGBA, not for a window, not OpenGL.
int host_choose_pixel_format(host_device_context* dc, const host_pixel_format_descriptor* descriptor);
// Sets the format once per device context (again with the same format is
// accepted); 1 on success.
int host_set_pixel_format(host_device_context* dc, int format, const host_pixel_format_descriptor* descriptor);
// The calling thread's current context's window: SDL_GL_SwapWindow (SDL
// allows it on the thread where the context is current). 1 on success.
int host_swap_buffers(host_device_context* dc);

// The WGL stand-ins (see the map at the top).
int host_wgl_copy_context(host_gl_context* source, host_gl_context* target, std::uint32_t mask);
host_gl_context* host_wgl_create_context(host_device_context* dc);
host_gl_context* host_wgl_create_layer_context(host_device_context* dc, int layer);
int host_wgl_delete_context(host_gl_context* context);
host_gl_context* host_wgl_get_current_context();
host_device_context* host_wgl_get_current_dc();
host_gl_proc host_wgl_get_proc_address(const char* name);
int host_wgl_make_current(host_device_context* dc, host_gl_context* context);
int host_wgl_share_lists(host_gl_context* first, host_gl_context* second);
int host_wgl_use_font_bitmaps_a(host_device_context* dc, std::uint32_t first, std::uint32_t count,
                                std::uint32_t list_base);
int host_wgl_use_font_bitmaps_w(host_device_context* dc, std::uint32_t first, std::uint32_t count,
                                std::uint32_t list_base);
