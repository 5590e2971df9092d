/*
 * Keeps pixel buffers that the game thread fills, and turns the latest one handed over into a
 * presented window picture. A fullscreen unlock or a windowed blit puts the surface in a one-entry
 * slot and calls the wake hook; the presenter thread then has display_host__service run on the
 * window thread, which uploads, scales and presents it. One mutex covers the slot and the pixels
 * of all surfaces, and it stays held from a successful lock to the matching unlock. Renderer and
 * texture are made lazily in the service call, so a window must be attached before anything shows.
 */
#include "platform/host/display_host.h"

#include <SDL.h>

#include <atomic>
#include <condition_variable>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <thread>
#include <vector>

#include "platform/host/renderer.h"

void (*display_host_wake_hook)() = nullptr;

// Made by new_surface and owned by the caller until display_host__release_surface; the hand-over
// slot only borrows it.
struct display_host_surface {
  std::uint8_t* pixels;  // null for the windowed primary (the window itself)
  std::int32_t width;
  std::int32_t height;
  // Bytes from one row to the next, which may be more than width times the pixel size.
  std::int32_t pitch;
  display_host_format format;
  std::int32_t locked;
  std::int32_t is_display;  // the fullscreen primary: shown when unlocked
};

namespace {

SDL_Window* window = nullptr;
host_renderer* renderer = nullptr;
SDL_Texture* texture = nullptr;
// Format and size of the current texture. The service call compares them with the pending surface
// and makes a new texture only when one differs.
Uint32 texture_format = 0;
int texture_width = 0;
int texture_height = 0;

// Guards the surfaces' pixels between the game thread's lock and unlock and
// the window thread's upload, and the hand-over slot.
std::mutex surface_mutex;
// Holds one surface, not a queue: a newer hand-over replaces one that was not served yet, so the
// window shows the latest picture and skips the older.
display_host_surface* pending = nullptr;
std::int32_t pending_width = 0;
std::int32_t pending_height = 0;

// Written by the window thread and read elsewhere without a lock, hence atomic.
std::atomic<std::int32_t> minimised{0};
std::atomic<std::int32_t> presented{0};

// Apart from surface_mutex, so that a slow read-back does not hold up the game thread's next lock.
std::mutex capture_mutex;
std::int32_t capture_on = 0;
std::vector<std::uint32_t> captured;
int captured_width = 0;
int captured_height = 0;

struct fault {
  std::int32_t code;
  std::int32_t count;
};
fault faults[display_fault_kinds];
std::mutex fault_mutex;

// Zero bits per pixel mean that no override is set.
display_host_format desktop_override{};
std::int32_t fixed_modes_forced = 0;
std::vector<display_host_mode> given_modes;
// Tells an empty given list, which enumerates nothing, from no list at all, which falls through to
// SDL's modes.
bool modes_given = false;

// The next result of an operation of the kind: an injected failure or display_host_ok.
std::int32_t injected(display_host_fault_kind kind) {
  // Each call uses up one armed failure: after display_host__fail with a count of 2, the next two
  // calls of that kind return the code and the third succeeds.
  std::lock_guard<std::mutex> guard(fault_mutex);
  if (faults[kind].count > 0) {
    --faults[kind].count;
    return faults[kind].code;
  }
  return display_host_ok;
}

void format_of_sdl(Uint32 sdl_format, display_host_format* out) {
  int bpp = 0;
  Uint32 r = 0, g = 0, b = 0, a = 0;
  SDL_PixelFormatEnumToMasks(sdl_format, &bpp, &r, &g, &b, &a);
  const int bytes = SDL_BYTESPERPIXEL(sdl_format);
  // DirectDraw counts the unused byte of a 4-byte pixel: 32 bits.
  out->bits_per_pixel = bytes == 4 ? 32 : static_cast<std::int32_t>(SDL_BITSPERPIXEL(sdl_format));
  out->red_mask = r;
  out->green_mask = g;
  out->blue_mask = b;
  out->is_rgb = !SDL_ISPIXELFORMAT_INDEXED(sdl_format) && !SDL_ISPIXELFORMAT_FOURCC(sdl_format) && r != 0;
}

// The alpha mask is 0, so a 32-bit surface maps to a format without alpha and its unused byte
// cannot affect the picture.
Uint32 sdl_format_of(const display_host_format& f) {
  return SDL_MasksToPixelFormatEnum(f.bits_per_pixel, f.red_mask, f.green_mask, f.blue_mask, 0);
}

display_host_surface* new_surface(std::int32_t width, std::int32_t height, const display_host_format& format,
                                  bool with_pixels) {
  // Zeroed memory leaves pixels null and the locked and is_display flags clear, which is the
  // finished state of a surface without pixels.
  auto* s = static_cast<display_host_surface*>(std::calloc(1, sizeof(display_host_surface)));
  if (s == nullptr) return nullptr;
  s->width = width;
  s->height = height;
  s->format = format;
  if (with_pixels) {
    // Rounds up to whole bytes, so 15 bits take 2. A 16-bit row of 641 pixels is 1282 bytes, and
    // its pitch becomes 1296.
    const std::int32_t bytes = (format.bits_per_pixel + 7) / 8;
    // Rows padded to 16 bytes, as a display surface's pitch may be.
    s->pitch = (width * bytes + 15) & ~15;
    // aligned_alloc wants a size that is a multiple of the alignment: three rows of 1296 bytes are
    // 3888, rounded up to 3904.
    s->pixels = static_cast<std::uint8_t*>(std::aligned_alloc(64, ((static_cast<std::size_t>(s->pitch) * height) + 63) & ~std::size_t{63}));
    if (s->pixels == nullptr) {
      std::free(s);
      return nullptr;
    }
    std::memset(s->pixels, 0, static_cast<std::size_t>(s->pitch) * height);
  }
  return s;
}

// Takes surface_mutex itself, so the calling thread must not hold a surface locked. The hook runs
// after the mutex is free, so the thread it wakes does not block on it.
void hand_over(display_host_surface* s, std::int32_t width, std::int32_t height) {
  {
    std::lock_guard<std::mutex> guard(surface_mutex);
    pending = s;
    pending_width = width;
    pending_height = height;
  }
  if (display_host_wake_hook != nullptr) display_host_wake_hook();
}

}  // namespace

namespace {

// The presenter: woken by each hand-over, it has the window thread serve it.
// Its lock and condition are never destroyed: the thread may still wait on
// them while the process ends.
std::mutex& presenter_mutex = *new std::mutex;
std::condition_variable& presenter_wake = *new std::condition_variable;
// Remembers a wake that comes while the presenter is busy or not yet waiting. Several such wakes
// merge into one service call, which is enough because the slot holds only the latest surface.
bool presenter_signalled = false;
void (*presenter_call)(void (*)(void*), void*) = nullptr;

void serve_on_window_thread(void*) { display_host__service(); }

void wake_presenter() {
  {
    std::lock_guard<std::mutex> guard(presenter_mutex);
    presenter_signalled = true;
  }
  presenter_wake.notify_one();
}

void presenter_loop() {
  for (;;) {
    {
      std::unique_lock<std::mutex> guard(presenter_mutex);
      presenter_wake.wait(guard, [] { return presenter_signalled; });
      presenter_signalled = false;
    }
    // Called without presenter_mutex, so wake_presenter on the game thread does not wait for a
    // present to finish.
    presenter_call(serve_on_window_thread, nullptr);
  }
}

}  // namespace

void display_host__start_presenter(void (*call_on_window_thread)(void (*action)(void*), void* argument)) {
  // A second call changes nothing; there is one presenter for the process.
  if (presenter_call != nullptr) return;
  presenter_call = call_on_window_thread;
  display_host_wake_hook = wake_presenter;
  // It lives until the process ends; it holds nothing that needs releasing.
  std::thread(presenter_loop).detach();
}

void display_host__attach_window(SDL_Window* w) {
  if (w != window) {
    // The texture belongs to the renderer, so it goes first. Attaching the same window again keeps
    // both.
    if (texture != nullptr) SDL_DestroyTexture(texture);
    host_renderer_destroy(renderer);
    texture = nullptr;
    renderer = nullptr;
  }
  window = w;
}

SDL_Window* display_host__window() { return window; }

std::int32_t display_host__desktop_format(display_host_format* out) {
  if (desktop_override.bits_per_pixel != 0) {
    *out = desktop_override;
    return 1;
  }
  SDL_DisplayMode mode;
  if (SDL_GetDesktopDisplayMode(0, &mode) != 0) return 0;
  format_of_sdl(mode.format, out);
  return 1;
}

void display_host__mode_format(std::int32_t bits_per_pixel, display_host_format* out) {
  *out = {bits_per_pixel, 0, 0, 0, 1};
  if (bits_per_pixel == 15) {
    out->red_mask = 0x7C00;
    out->green_mask = 0x03E0;
    out->blue_mask = 0x001F;
  } else if (bits_per_pixel == 16) {
    out->red_mask = 0xF800;
    out->green_mask = 0x07E0;
    out->blue_mask = 0x001F;
  } else {
    out->red_mask = 0xFF0000;
    out->green_mask = 0x00FF00;
    out->blue_mask = 0x0000FF;
  }
}

// Modes given by display_host__set_modes come first, then SDL's, then the fixed list. The mode
// pointer is good only during the callback, so a callback must copy what it wants to keep.
void display_host__enumerate_modes(void (*callback)(void* context, const display_host_mode* mode), void* context) {
  if (modes_given) {
    for (const auto& mode : given_modes) callback(context, &mode);
    return;
  }
  std::vector<display_host_mode> modes;
  const int count = fixed_modes_forced ? 0 : SDL_GetNumDisplayModes(0);
  for (int i = 0; i < count; ++i) {
    SDL_DisplayMode m;
    if (SDL_GetDisplayMode(0, i, &m) != 0) continue;
    display_host_mode mode{m.w, m.h, {}};
    format_of_sdl(m.format, &mode.format);
    // Passes 15, 16 and 32 bits; packed 24-bit modes take 3 bytes and are left out.
    const std::int32_t bytes = (mode.format.bits_per_pixel + 7) / 8;
    if (!mode.format.is_rgb || (bytes != 2 && bytes != 4)) continue;
    bool seen = false;
    for (const auto& other : modes) {
      // SDL lists a size once for each refresh rate, so 800 x 600 at 60 and 75 Hz would otherwise
      // be reported twice.
      seen |= other.width == mode.width && other.height == mode.height &&
              other.format.bits_per_pixel == mode.format.bits_per_pixel;
    }
    if (!seen) modes.push_back(mode);
  }
  // Counted after filtering and merging: a display that offers one size at many refresh rates also
  // gets the fixed list, four sizes at two depths.
  if (modes.size() < 2) {
    // Headless, or a single desktop mode: a fixed list, deliberately unsorted.
    static const std::int32_t sizes[][2] = {{1024, 768}, {800, 600}, {640, 480}, {640, 400}};
    modes.clear();
    for (const auto& size : sizes) {
      for (std::int32_t bits : {32, 16}) {
        display_host_mode mode{size[0], size[1], {}};
        display_host__mode_format(bits, &mode.format);
        modes.push_back(mode);
      }
    }
  }
  for (const auto& mode : modes) callback(context, &mode);
}

std::int32_t display_host__create() { return injected(display_fault_create); }

std::int32_t display_host__has_display_hardware() { return injected(display_fault_no_hardware) == display_host_ok ? 1 : 0; }

void display_host__release() {
  std::lock_guard<std::mutex> guard(surface_mutex);
  // Drops a surface still waiting to be shown but does not free it; surfaces are released one by
  // one by their owner.
  pending = nullptr;
  if (texture != nullptr) SDL_DestroyTexture(texture);
  host_renderer_destroy(renderer);
  texture = nullptr;
  renderer = nullptr;
}

std::int32_t display_host__set_cooperative_level(std::int32_t) { return display_host_ok; }

// The requested size and depth are not used. Without a window there is nothing to switch, and the
// call succeeds.
std::int32_t display_host__set_display_mode(std::int32_t, std::int32_t, std::int32_t) {
  const std::int32_t result = injected(display_fault_set_display_mode);
  if (result != display_host_ok) return result;
  // The display keeps its own mode; the picture is scaled to it.
  if (window != nullptr && SDL_SetWindowFullscreen(window, SDL_WINDOW_FULLSCREEN_DESKTOP) != 0) {
    return display_host_DDERR_UNSUPPORTEDMODE;
  }
  return display_host_ok;
}

std::int32_t display_host__restore_display_mode() {
  if (window != nullptr) SDL_SetWindowFullscreen(window, 0);
  return display_host_ok;
}

// The windowed primary gets no pixels, so display_host__lock refuses it and pictures reach the
// window by blit. The fullscreen one has a buffer and is marked to be shown at each unlock.
std::int32_t display_host__create_primary(std::int32_t windowed, std::int32_t width, std::int32_t height,
                                          std::int32_t bits, display_host_surface** out) {
  const std::int32_t result = injected(display_fault_create_primary);
  if (result != display_host_ok) return result;
  display_host_format format{};
  if (windowed) {
    if (!display_host__desktop_format(&format)) return display_host_DDERR_NODIRECTDRAWHW;
  } else {
    display_host__mode_format(bits, &format);
  }
  *out = new_surface(width, height, format, !windowed);
  if (*out == nullptr) return display_host_DDERR_OUTOFMEMORY;
  (*out)->is_display = windowed ? 0 : 1;
  return display_host_ok;
}

std::int32_t display_host__create_system_surface(std::int32_t width, std::int32_t height,
                                                 const display_host_format* format, display_host_surface** out) {
  if (width < 1 || height < 1) return display_host_DDERR_INVALIDPARAMS;
  *out = new_surface(width, height, *format, true);
  return *out != nullptr ? display_host_ok : display_host_DDERR_OUTOFMEMORY;
}

std::int32_t display_host__create_clipper(std::int32_t* out) {
  *out = 1;
  return display_host_ok;
}

std::int32_t display_host__surface_format(display_host_surface* surface, display_host_format* out) {
  if (surface == nullptr) return display_host_DDERR_INVALIDOBJECT;
  *out = surface->format;
  return display_host_ok;
}

void display_host__release_surface(display_host_surface* surface) {
  std::lock_guard<std::mutex> guard(surface_mutex);
  // Under the mutex, so the window thread is either done uploading this surface or will no longer
  // find it. The calling thread must have unlocked it first.
  if (pending == surface) pending = nullptr;
  std::free(surface->pixels);
  std::free(surface);
}

std::int32_t display_host__lock(display_host_surface* surface, std::uint8_t** pixels, std::int32_t* pitch) {
  const std::int32_t result = injected(display_fault_lock);
  if (result != display_host_ok) return result;
  // Checked before the mutex is taken, so a failed lock leaves nothing to unlock.
  if (surface == nullptr || surface->pixels == nullptr) return display_host_DDERR_INVALIDOBJECT;
  // Waits while the window thread uploads.
  surface_mutex.lock();
  surface->locked = 1;
  *pixels = surface->pixels;
  *pitch = surface->pitch;
  return display_host_ok;
}

std::int32_t display_host__unlock(display_host_surface* surface) {
  if (surface == nullptr || !surface->locked) return display_host_DDERR_NOTLOCKED;
  const std::int32_t result = injected(display_fault_unlock);
  // An injected failure leaves the surface locked and the mutex held; a later unlock has to
  // succeed to free them.
  if (result != display_host_ok) return result;
  surface->locked = 0;
  // Copied while the mutex is held, since the surface is not to be touched once it is free.
  const bool is_display = surface->is_display != 0;
  if (is_display) {
    // Fills the slot directly because hand_over would lock the mutex that this thread already
    // holds.
    pending = surface;
    pending_width = surface->width;
    pending_height = surface->height;
  }
  surface_mutex.unlock();
  if (is_display && display_host_wake_hook != nullptr) display_host_wake_hook();
  return display_host_ok;
}

std::int32_t display_host__restore(display_host_surface*) { return injected(display_fault_restore); }

// The primary is only checked for null. Success means that the source was handed over, not that it
// was shown. Width and height must lie within the source, as the upload reads that many pixels of
// its buffer.
std::int32_t display_host__blit(display_host_surface* primary, display_host_surface* source, std::int32_t width,
                                std::int32_t height) {
  const std::int32_t result = injected(display_fault_blit);
  if (result != display_host_ok) return result;
  if (primary == nullptr || source == nullptr) return display_host_DDERR_INVALIDOBJECT;
  hand_over(source, width, height);
  return display_host_ok;
}

std::int32_t display_host__service() {
  if (window == nullptr) return 0;
  minimised.store((SDL_GetWindowFlags(window) & SDL_WINDOW_MINIMIZED) != 0 ? 1 : 0);
  std::unique_lock<std::mutex> guard(surface_mutex);
  if (pending == nullptr) return 0;
  display_host_surface* s = pending;
  // Emptied before the work starts, so a failure further down drops this picture and the next
  // hand-over tries afresh.
  pending = nullptr;
  if (renderer == nullptr) {
    renderer = host_renderer_create(window);
    if (renderer == nullptr) return 0;
  }
  // A renderer made anew for the window's new size took its textures along.
  const int fit = host_renderer_fit(renderer);
  if (fit < 0) return 0;
  // The old texture was freed with its renderer; forgetting the pointer keeps it from being
  // destroyed a second time below.
  if (fit > 0) texture = nullptr;
  SDL_Renderer* sdl = host_renderer_sdl(renderer);
  const Uint32 format = sdl_format_of(s->format);
  if (texture == nullptr || format != texture_format || pending_width != texture_width ||
      pending_height != texture_height) {
    if (texture != nullptr) SDL_DestroyTexture(texture);
    texture = SDL_CreateTexture(sdl, format, SDL_TEXTUREACCESS_STREAMING, pending_width, pending_height);
    if (texture == nullptr) return 0;
    texture_format = format;
    texture_width = pending_width;
    texture_height = pending_height;
  }
  SDL_UpdateTexture(texture, nullptr, s->pixels, s->pitch);
  // The texture now has its own copy of the pixels, so the game thread may draw the next picture
  // while this one is presented.
  guard.unlock();

  SDL_SetRenderDrawColor(sdl, 0, 0, 0, 255);
  SDL_RenderClear(sdl);
  SDL_RenderCopy(sdl, texture, nullptr, nullptr);
  {
    std::lock_guard<std::mutex> capture_guard(capture_mutex);
    if (capture_on) {
      int w = 0, h = 0;
      SDL_GetRendererOutputSize(sdl, &w, &h);
      captured.assign(static_cast<std::size_t>(w) * h, 0);
      // Read before the present, because the back buffer's contents are undefined afterwards. Each
      // pixel is one 32-bit word, so a row is w * 4 bytes.
      if (SDL_RenderReadPixels(sdl, nullptr, SDL_PIXELFORMAT_RGB888, captured.data(), w * 4) == 0) {
        captured_width = w;
        captured_height = h;
      } else {
        captured_width = captured_height = 0;
      }
    }
  }
  host_renderer_present(renderer);
  presented.fetch_add(1);
  return 1;
}

std::int32_t display_host__is_minimised() { return minimised.load(); }

void display_host__fail(display_host_fault_kind kind, std::int32_t code, std::int32_t count) {
  std::lock_guard<std::mutex> guard(fault_mutex);
  // Replaces what was armed for the kind instead of adding to it; a count of 0 disarms it.
  faults[kind] = {code, count};
}

void display_host__override_desktop(const display_host_format* format) {
  desktop_override = format != nullptr ? *format : display_host_format{};
}

void display_host__force_fixed_modes(std::int32_t on) { fixed_modes_forced = on; }

void display_host__set_modes(const display_host_mode* modes, std::int32_t count) {
  modes_given = modes != nullptr;
  given_modes.assign(modes, modes + (modes != nullptr ? count : 0));
}

void display_host__capture(std::int32_t on) {
  std::lock_guard<std::mutex> guard(capture_mutex);
  capture_on = on;
}

std::int32_t display_host__read_presented(std::uint32_t* out, std::int32_t max_words, std::int32_t* width,
                                          std::int32_t* height) {
  std::lock_guard<std::mutex> guard(capture_mutex);
  // Multiplied in 64 bits, as a product of two large sizes could overflow 32. A picture too big
  // for the caller's buffer gives 0 and writes nothing.
  if (captured_width == 0 || static_cast<std::int64_t>(captured_width) * captured_height > max_words) return 0;
  std::memcpy(out, captured.data(), captured.size() * 4);
  *width = captured_width;
  *height = captured_height;
  return 1;
}

std::int32_t display_host__presented_count() { return presented.load(); }
