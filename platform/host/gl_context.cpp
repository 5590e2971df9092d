/*
 * Builds device contexts and GL contexts on SDL windows. A window gets a slot in a fixed table,
 * the slot takes a pixel format, a context is made from it on the window thread, and the thread
 * that draws then makes it current. host_gl_prepare has to succeed before a format is chosen or a
 * context created. The table is shared under a mutex, while the current context and its device
 * context are kept per thread.
 */
#include "platform/host/gl_context.h"

#include <SDL.h>

#include <atomic>
#include <cerrno>
#include <cstring>
#include <mutex>

#include "platform/host/error.h"
#include "platform/host/library.h"
#include "platform/host/window.h"

// A null window marks a free slot. Records live in a static table, so a pointer to one stays valid
// for the whole run.
struct host_device_context {
  host_window* window;
  int saved_levels;
  int pixel_format;  // 0 until set
  host_pixel_format_descriptor descriptor;
};

struct host_gl_context {
  SDL_GLContext sdl;
  host_device_context* dc;
};

namespace {

constexpr int max_device_contexts = 8;
std::mutex dc_mutex;
host_device_context device_contexts[max_device_contexts];
std::atomic<int> prepared{0};
std::atomic<host_library*> gl_library{nullptr};
std::atomic<host_gl_proc (*)(const unsigned char*)> gl_get_proc{nullptr};

// Set and cleared together by host_wgl_make_current: a non-null context implies a non-null device
// context, which its release path relies on.
thread_local host_gl_context* current_context = nullptr;
thread_local host_device_context* current_dc = nullptr;

void prepare_on_window_thread(void* result) {
  int* ok = static_cast<int*>(result);
  *ok = 0;
  // The video driver has a name only once SDL's video part is up, so this comes before the driver
  // check.
  if (!host_window_init()) return;
  // SDL's dummy and offscreen drivers make no GL contexts; the others load
  // their GL library for each window that carries GL.
  const char* driver = SDL_GetCurrentVideoDriver();
  if (driver == nullptr || std::strcmp(driver, "dummy") == 0 || std::strcmp(driver, "offscreen") == 0) {
    host_set_last_error(0, "the video driver makes no GL contexts");
    return;
  }
  host_window_set_opengl(1);
  *ok = 1;
}

// The attributes of a descriptor: GLX takes sizes as minimums, so 16 colour
// bits are 5:6:5 at least and a depth above 24 bits asks for 24.
void set_attributes(const host_pixel_format_descriptor& d) {
  // From 17 bits up each channel asks for 8 bits, so 24 and 32 give the same request. A depth of
  // 32 becomes 24, while 16 stays 16.
  const int wide = d.color_bits > 16;
  SDL_GL_SetAttribute(SDL_GL_RED_SIZE, wide ? 8 : 5);
  SDL_GL_SetAttribute(SDL_GL_GREEN_SIZE, wide ? 8 : 6);
  SDL_GL_SetAttribute(SDL_GL_BLUE_SIZE, wide ? 8 : 5);
  SDL_GL_SetAttribute(SDL_GL_ALPHA_SIZE, d.alpha_bits);
  SDL_GL_SetAttribute(SDL_GL_DEPTH_SIZE, d.depth_bits > 24 ? 24 : d.depth_bits);
  SDL_GL_SetAttribute(SDL_GL_STENCIL_SIZE, d.stencil_bits);
  SDL_GL_SetAttribute(SDL_GL_DOUBLEBUFFER, (d.flags & host_pfd_double_buffer) != 0 ? 1 : 0);
  // Version 1.1 without a profile bit asks for a legacy context, which keeps the fixed-function
  // calls. SDL holds these attributes globally until they are set again, so each creation sets the
  // full group.
  SDL_GL_SetAttribute(SDL_GL_CONTEXT_MAJOR_VERSION, 1);
  SDL_GL_SetAttribute(SDL_GL_CONTEXT_MINOR_VERSION, 1);
  SDL_GL_SetAttribute(SDL_GL_CONTEXT_PROFILE_MASK, 0);
}

// Carries the input and the result through the single pointer a window-thread call takes; made
// stays null on failure.
struct create_request {
  host_device_context* dc;
  SDL_GLContext made;
};

void create_on_window_thread(void* argument) {
  create_request* request = static_cast<create_request*>(argument);
  request->made = nullptr;
  SDL_Window* window = host_sdl_window(request->dc->window);
  if (window == nullptr) {
    host_set_last_error(EINVAL, "the device context has no window");
    return;
  }
  // SDL_GL_CreateContext makes the new context current on this thread, so the pair current until
  // now must be read first.
  SDL_Window* previous_window = SDL_GL_GetCurrentWindow();
  SDL_GLContext previous = SDL_GL_GetCurrentContext();
  set_attributes(request->dc->descriptor);
  request->made = SDL_GL_CreateContext(window);
  // SDL's text is read before the SDL_GL_MakeCurrent calls below, which could replace it.
  if (request->made == nullptr) host_set_last_error(0, SDL_GetError());
  // The window thread's own context (the display's renderer, say) stays its
  // current one; the new one is current nowhere.
  if (previous != nullptr) {
    SDL_GL_MakeCurrent(previous_window, previous);
  } else {
    // A context can be current on one thread at a time; left current here, it could not be taken
    // by the thread that asked for it.
    SDL_GL_MakeCurrent(window, nullptr);
  }
}

void delete_on_window_thread(void* context) { SDL_GL_DeleteContext(static_cast<SDL_GLContext>(context)); }

}  // namespace

// Success is remembered and later calls return at once; after a failure the next call tries again.
int host_gl_prepare() {
  if (prepared.load()) return 1;
  int ok = 0;
  // The result is read straight after, so this relies on the call returning only once the function
  // has run.
  host_call_on_window_thread(prepare_on_window_thread, &ok);
  prepared.store(ok);
  return ok;
}

int host_gl_available() { return prepared.load(); }

void host_gl_use_library(host_library* library) {
  gl_library.store(library);
  // Cleared before the lookup, so the old library's getter is not kept when the new one lacks the
  // symbol.
  gl_get_proc.store(nullptr);
  if (library != nullptr) {
    void* get = host_library_symbol(library, "glXGetProcAddressARB");
    gl_get_proc.store(reinterpret_cast<host_gl_proc (*)(const unsigned char*)>(get));
  }
}

// One record per window: asking again returns the same record with its format and saved levels.
host_device_context* host_get_dc(host_window* window) {
  if (window == nullptr || host_sdl_window(window) == nullptr) {
    host_set_last_error(EINVAL, "no window");
    return nullptr;
  }
  std::lock_guard<std::mutex> guard(dc_mutex);
  host_device_context* free_slot = nullptr;
  for (host_device_context& dc : device_contexts) {
    if (dc.window == window) return &dc;
    // The scan goes on past the first free slot, because the window may already have a record
    // further along.
    if (dc.window == nullptr && free_slot == nullptr) free_slot = &dc;
  }
  if (free_slot == nullptr) {
    host_set_last_error(ENOMEM, "too many device contexts");
    return nullptr;
  }
  *free_slot = host_device_context{window, 0, 0, {}};
  return free_slot;
}

// Only checks that the pair belongs together. The record stays in the table, so a later
// host_get_dc finds its pixel format still set.
int host_release_dc(host_window* window, host_device_context* dc) {
  return dc != nullptr && dc->window == window ? 1 : 0;
}

int host_save_dc(host_device_context* dc) {
  if (dc == nullptr) return 0;
  std::lock_guard<std::mutex> guard(dc_mutex);
  return ++dc->saved_levels;
}

// Saved states are just a depth count. After three saves (levels 1, 2, 3), restoring level 2
// leaves a count of 1, dropping levels 2 and 3, and the next save answers 2 again.
int host_restore_dc(host_device_context* dc, int level) {
  if (dc == nullptr) return 0;
  std::lock_guard<std::mutex> guard(dc_mutex);
  if (level < 1 || level > dc->saved_levels) return 0;
  dc->saved_levels = level - 1;
  return 1;
}

// Changes nothing in the device context. Colour, depth and stencil sizes do not affect the answer;
// they reach SDL when a context is created.
int host_choose_pixel_format(host_device_context* dc, const host_pixel_format_descriptor* descriptor) {
  if (dc == nullptr || descriptor == nullptr || !host_gl_available()) return 0;
  if (descriptor->size != sizeof(host_pixel_format_descriptor) || descriptor->pixel_type != host_pfd_type_rgba) return 0;
  const std::uint32_t needed = host_pfd_draw_to_window | host_pfd_support_opengl;
  if ((descriptor->flags & needed) != needed || descriptor->layer_type != 0) return 0;
  return 1;
}

int host_set_pixel_format(host_device_context* dc, int format, const host_pixel_format_descriptor* descriptor) {
  if (dc == nullptr || descriptor == nullptr || format != 1) return 0;
  std::lock_guard<std::mutex> guard(dc_mutex);
  dc->pixel_format = format;
  // Copied, so the caller's descriptor need not outlive the call. The copy is read at the next
  // context creation; contexts already made keep their attributes.
  dc->descriptor = *descriptor;
  return 1;
}

int host_swap_buffers(host_device_context* dc) {
  // Refused unless this very device context is current on the calling thread.
  if (dc == nullptr || current_context == nullptr || current_dc != dc) return 0;
  SDL_GL_SwapWindow(host_sdl_window(dc->window));
  return 1;
}

int host_wgl_copy_context(host_gl_context*, host_gl_context*, std::uint32_t) { return 0; }

host_gl_context* host_wgl_create_context(host_device_context* dc) {
  if (dc == nullptr || dc->pixel_format == 0 || !host_gl_available()) {
    host_set_last_error(EINVAL, "no pixel format");
    return nullptr;
  }
  create_request request{dc, nullptr};
  host_call_on_window_thread(create_on_window_thread, &request);
  if (request.made == nullptr) return nullptr;
  // The caller owns this wrapper until host_wgl_delete_context frees it together with the SDL
  // context.
  return new host_gl_context{request.made, dc};
}

host_gl_context* host_wgl_create_layer_context(host_device_context* dc, int layer) {
  return layer == 0 ? host_wgl_create_context(dc) : nullptr;
}

int host_wgl_delete_context(host_gl_context* context) {
  if (context == nullptr) return 0;
  // Released first, so that this thread's current pointers do not outlast the wrapper deleted
  // below.
  if (current_context == context) host_wgl_make_current(nullptr, nullptr);
  host_call_on_window_thread(delete_on_window_thread, context->sdl);
  delete context;
  return 1;
}

host_gl_context* host_wgl_get_current_context() { return current_context; }
host_device_context* host_wgl_get_current_dc() { return current_dc; }

host_gl_proc host_wgl_get_proc_address(const char* name) {
  if (name == nullptr) return nullptr;
  auto get = gl_get_proc.load();
  // glXGetProcAddressARB may return a non-null address even for a function the driver does not
  // support, so the result alone does not prove support.
  if (get != nullptr) return get(reinterpret_cast<const unsigned char*>(name));
  host_library* library = gl_library.load();
  if (library == nullptr) return nullptr;
  return reinterpret_cast<host_gl_proc>(host_library_symbol(library, name));
}

int host_wgl_make_current(host_device_context* dc, host_gl_context* context) {
  // Without a context dc is ignored, and the release succeeds even when nothing was current.
  if (context == nullptr) {
    if (current_context != nullptr) SDL_GL_MakeCurrent(host_sdl_window(current_dc->window), nullptr);
    current_context = nullptr;
    current_dc = nullptr;
    // SDL keeps the current context in storage of the thread, which it frees
    // only for threads of its own: another thread's goes with the release.
    if (!host_is_window_thread()) SDL_TLSCleanup();
    return 1;
  }
  if (dc == nullptr) return 0;
  // On failure the thread's recorded pair is left as it was; it changes only after SDL has
  // accepted the switch.
  if (SDL_GL_MakeCurrent(host_sdl_window(dc->window), context->sdl) != 0) {
    host_set_last_error(0, SDL_GetError());
    return 0;
  }
  current_context = context;
  current_dc = dc;
  return 1;
}

int host_wgl_share_lists(host_gl_context*, host_gl_context*) { return 0; }

int host_wgl_use_font_bitmaps_a(host_device_context*, std::uint32_t, std::uint32_t, std::uint32_t) { return 0; }
int host_wgl_use_font_bitmaps_w(host_device_context*, std::uint32_t, std::uint32_t, std::uint32_t) { return 0; }
