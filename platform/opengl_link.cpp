/*
 * Fills gl, the table that OpenGL is called through, and runs the window thread's context. The
 * list in opengl_functions.def is expanded several times with different macros, so the stubs, the
 * stub table and the lookups keep one order. Loading replaces the whole table or leaves it on the
 * stubs, and unload puts the stubs back. start needs a loaded table, since it creates its context
 * through gl; it leaves dc, saved_dc and context in opengl for close to undo.
 */
#include "platform/opengl_link.h"

#include "core/report.h"
#include "platform/host/library.h"
#include "platform/main_window.h"

opengl_link opengl = {nullptr, nullptr, 0, nullptr};

namespace opengl_stubs {
// One stub per entry; it ends the program naming its entry (the WGL names
// with a leading underscore), straight through fatalerror.
#define WGL_FUNCTION(type, name, parameters, host) \
  type name parameters { fatalerror("OpenGL function called without dynamic linking: _" #name); }
#define GL_FUNCTION(type, name, parameters) \
  type name parameters { fatalerror("OpenGL function called without dynamic linking: " #name); }
#include "platform/opengl_functions.def"
#undef WGL_FUNCTION
#undef GL_FUNCTION
}  // namespace opengl_stubs

namespace {

constexpr opengl_functions stub_table = {
#define WGL_FUNCTION(type, name, parameters, host) opengl_stubs::name,
#define GL_FUNCTION(type, name, parameters) opengl_stubs::name,
#include "platform/opengl_functions.def"
#undef WGL_FUNCTION
#undef GL_FUNCTION
};

// Fails the build when an entry is added to or removed from the list without changing
// opengl_entry_count.
static_assert(sizeof(opengl_functions) == opengl_entry_count * sizeof(void*));

}  // namespace

// Constant initialisation puts the stubs in place before any constructor runs, so even an early
// call reaches a stub and not a null pointer.
constinit opengl_functions gl = stub_table;

std::int32_t opengl_link::load() { return load_from(opengl_library_name); }

std::int32_t opengl_link::load_from(const char* library_name) {
  module = host_load_library(library_name);
  if (module == nullptr) return 0;
  host_gl_use_library(module);
  const bool contexts = host_gl_prepare() != 0;
  // The addresses are gathered in a local table, so a name missing half way never leaves gl partly
  // filled.
  opengl_functions loaded{};
  void* found = nullptr;
// One missing entry ends the whole load: unload releases the module and the answer is 0. Without
// context support found is null at once, so the first entry of this kind fails.
#define WGL_FUNCTION(type, name, parameters, host)                            \
  found = contexts ? reinterpret_cast<void*>(host) : nullptr;                  \
  if (found == nullptr) {                                                      \
    unload();                                                                  \
    return 0;                                                                  \
  }                                                                            \
  loaded.name = reinterpret_cast<type(*) parameters>(found);
#define GL_FUNCTION(type, name, parameters)                                    \
  found = host_library_symbol(module, #name);                                  \
  if (found == nullptr) {                                                      \
    unload();                                                                  \
    return 0;                                                                  \
  }                                                                            \
  loaded.name = reinterpret_cast<type(*) parameters>(found);
#include "platform/opengl_functions.def"
#undef WGL_FUNCTION
#undef GL_FUNCTION
  gl = loaded;
  return 1;
}

void opengl_link::unload() {
  // The stubs go back before the library is freed, so no entry is left pointing into unloaded
  // code. With no module loaded this is all that happens, so a second call does no harm.
  gl = stub_table;
  if (module != nullptr) {
    host_gl_use_library(nullptr);
    host_free_library(module);
    module = nullptr;
  }
}

host_pixel_format_descriptor opengl_window_thread_pixel_format() {
  host_pixel_format_descriptor d{};
  d.size = sizeof d;
  d.version = 1;
  d.flags = host_pfd_draw_to_window | host_pfd_support_opengl | host_pfd_double_buffer;
  d.pixel_type = host_pfd_type_rgba;
  d.color_bits = 32;
  d.depth_bits = 32;
  d.layer_type = 0;
  return d;
}

std::int32_t opengl_link::start() {
  dc = host_get_dc(main_window.get_window());
  if (dc == nullptr) fatal_report("system", "connect", "E3013", "opengl_interface::switch_on: Nulla a window pointer !");
  saved_dc = host_save_dc(dc);
  if (saved_dc == 0) {
    fatal_report("system", "connect", "E3014", "opengl_interface::switch_on: Nullat adott vissza a DC mentes !");
  }
  const host_pixel_format_descriptor descriptor = opengl_window_thread_pixel_format();
  // The format has to be chosen and set on the device context before wglCreateContext, which needs
  // a context that already has one.
  const int format = host_choose_pixel_format(dc, &descriptor);
  if (format == 0) fatal_report("system", "connect", "E0005", "opengl_interface::switch_on: Nem jo a pixel formatum !");
  if (!host_set_pixel_format(dc, format, &descriptor)) {
    fatal_report("system", "connect", "E0006", "opengl_interface::switch_on: Nem tudtuk bevaltani a modot !");
  }
  context = gl.wglCreateContext(dc);
  if (context == nullptr) {
    fatal_report("system", "connect", "E3015", "opengl_interface: wglCreateContext nullát adott vissza !");
  }
  gl.wglMakeCurrent(dc, context);
  return 1;
}

std::int32_t opengl_link::close() {
  host_gl_context* current = gl.wglGetCurrentContext();
  // Read before the context is detached, because afterwards there is no current device context to
  // ask for. If none was current, the restore below falls back to the dc that start kept.
  host_device_context* current_dc = gl.wglGetCurrentDC();
  gl.wglMakeCurrent(nullptr, nullptr);
  if (current != nullptr) gl.wglDeleteContext(current);
  // What gets deleted is the context current on the calling thread; the field is cleared only when
  // it is that same one.
  if (current == context) context = nullptr;
  host_restore_dc(current_dc != nullptr ? current_dc : dc, saved_dc);
  return 0;
}
