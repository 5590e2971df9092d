// The OpenGL library linked at run time: a table of 347 entries (the WGL
// context functions, then OpenGL 1.1), each on a stub of its own that ends
// the program until the library is loaded, and the window thread's
// "openglstart" and "openglclose" handlers. It does not draw: the OpenGL
// engine calls the entries on the game thread. The table is written at
// start-up and in the fatal clean-up only.
#pragma once

#include <cstdint>

#include "platform/host/gl_context.h"

struct host_library;

using GLenum = std::uint32_t;
using GLboolean = std::uint8_t;
using GLbitfield = std::uint32_t;
using GLvoid = void;
using GLbyte = std::int8_t;
using GLshort = std::int16_t;
using GLint = std::int32_t;
using GLubyte = std::uint8_t;
using GLushort = std::uint16_t;
using GLuint = std::uint32_t;
using GLsizei = std::int32_t;
using GLfloat = float;
using GLclampf = float;
using GLdouble = double;
using GLclampd = double;

// The OpenGL 1.1 values that the engine passes.
enum : GLenum {
  GL_FALSE = 0,
  GL_TRUE = 1,
  GL_TRIANGLES = 0x0004,
  GL_TRIANGLE_FAN = 0x0006,
  GL_FRONT = 0x0404,
  GL_BACK = 0x0405,
  GL_CULL_FACE = 0x0B44,
  GL_DEPTH_TEST = 0x0B71,
  GL_BLEND = 0x0BE2,
  GL_UNPACK_ALIGNMENT = 0x0CF5,
  GL_PACK_ALIGNMENT = 0x0D05,
  GL_RED_SCALE = 0x0D14,
  GL_GREEN_SCALE = 0x0D18,
  GL_BLUE_SCALE = 0x0D1A,
  GL_TEXTURE_2D = 0x0DE1,
  GL_UNSIGNED_BYTE = 0x1401,
  GL_MODELVIEW = 0x1700,
  GL_PROJECTION = 0x1701,
  GL_RGB = 0x1907,
  GL_RGBA = 0x1908,
  GL_VENDOR = 0x1F00,
  GL_RENDERER = 0x1F01,
  GL_VERSION = 0x1F02,
  GL_DECAL = 0x2101,
  GL_TEXTURE_ENV_MODE = 0x2200,
  GL_TEXTURE_ENV = 0x2300,
  GL_NEAREST = 0x2600,
  GL_LINEAR = 0x2601,
  GL_TEXTURE_MAG_FILTER = 0x2800,
  GL_TEXTURE_MIN_FILTER = 0x2801,
  GL_TEXTURE_WRAP_S = 0x2802,
  GL_TEXTURE_WRAP_T = 0x2803,
  GL_CLAMP = 0x2900,
  GL_REPEAT = 0x2901,
  GL_ZERO = 0,
  GL_ONE = 1,
  GL_SRC_COLOR = 0x0300,
  GL_SRC_ALPHA = 0x0302,
  GL_ONE_MINUS_SRC_ALPHA = 0x0303,
  GL_DST_COLOR = 0x0306,
};
enum : GLbitfield {
  GL_DEPTH_BUFFER_BIT = 0x00000100,
  GL_COLOR_BUFFER_BIT = 0x00004000,
};

// The table: one typed entry per function, named as the function; every
// entry is called as the function it stands for (gl.glBegin (GL_TRIANGLE_FAN)).
struct opengl_functions {
#define WGL_FUNCTION(type, name, parameters, host) type(*name) parameters;
#define GL_FUNCTION(type, name, parameters) type(*name) parameters;
#include "platform/opengl_functions.def"
#undef WGL_FUNCTION
#undef GL_FUNCTION
};
extern opengl_functions gl;

constexpr int opengl_entry_count = 347;
// The OpenGL library of the host (Mesa's, or any vendor's behind it).
constexpr const char* opengl_library_name = "libGL.so.1";

struct opengl_link {
  host_library* module;  // null while no library is loaded
  // The window thread's context of "openglstart".
  host_device_context* dc;
  int saved_dc;
  host_gl_context* context;

  // Start-up (window thread): the library and every entry. 1 when the
  // library and all 347 names were found; otherwise 0 and every entry on
  // its stub. The WGL names are the host's context service's, found only
  // when it can make GL contexts (host_gl_prepare).
  std::int32_t load();
  std::int32_t load_from(const char* library_name);
  // Every entry back to its stub; the library is released.
  void unload();

  // Window thread, the handlers of "openglstart" (1; failures are fatal)
  // and "openglclose" (0).
  std::int32_t start();
  std::int32_t close();
};
extern opengl_link opengl;

// The pixel format of the window thread's context: double-buffered RGBA for
// a window, 32 colour and 32 depth bits.
host_pixel_format_descriptor opengl_window_thread_pixel_format();
