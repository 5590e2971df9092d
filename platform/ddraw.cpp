/*
 * Sets up DirectDraw, builds a primary and a system-memory surface for the requested output, and
 * puts finished frames on the display. create comes first and collects the usable modes; mode_set
 * then makes the surfaces and fills the two screen descriptions that the copies depend on. A frame
 * travels either through copy_screen_to_directsurface and then blit_to_window, or straight into
 * the primary surface with copy_directly_to_backsurface. Lost surfaces are restored along the way.
 * release takes everything down again, the surfaces before the object.
 */
#include "platform/ddraw.h"

#include <cinttypes>
#include <cstdio>

#include "core/report.h"
#include "platform/host/display_host.h"
#include "platform/pixelformat.h"
#include "platform/screen.h"

ddraw_class ddraw;

namespace {

// A failed step outside the frame copies: the step as title, the error name as text.
void check(std::int32_t result, const char* title) {
  // Stored before the test, because error_name() reads last_result to word the report.
  ddraw.last_result = result;
  if (result != DD_OK) {
    fatalerror_with_title(title, ddraw.error_name());
  }
}

void add_enumerated_mode(void*, const display_host_mode* mode) {
  if (!mode->format.is_rgb) {
    return;
  }
  // Rounds up to whole bytes: 15 bits count as 2 and are kept, while 24 bits give 3 and the mode
  // is left out, as are 8-bit modes.
  const std::int32_t bytes = (mode->format.bits_per_pixel + 7) / 8;
  if (bytes != 2 && bytes != 4) {
    return;
  }
  screen_mode_record record{};
  record.mode = {mode->width, mode->height, mode->width, mode->height, 0, mode->format.bits_per_pixel};
  add_screen_mode(&record);
}

}  // namespace

const char* ddraw_class::error_name_of(std::int32_t code) {
  switch (code) {
    case DD_OK:
      return "DD_OK";
// Each row of the .def file becomes one case here and one enumerator in ddraw_result, so a code
// added there gets its name in both places. Two rows with the same number would not compile.
#define X(name, number) \
  case number:          \
    return #name;
#include "platform/host/display_results.def"
#undef X
  }
  return "non enumerated error";
}

const char* ddraw_class::error_name() const { return error_name_of(last_result); }

void ddraw_class::create() {
  last_result = display_host__create();
  if (last_result != DD_OK) {
    fatalerror_with_title("DirectDrawCreate", error_name());
  }
  object = 1;
  display_host__enumerate_modes(add_enumerated_mode, nullptr);
}

std::int32_t ddraw_class::init() { return display_host__has_display_hardware(); }

void ddraw_class::mode_set(const output_screen_request* request) {
  const std::int32_t windowed = request->windowed;
  // The cooperative level comes first because DirectDraw changes the display mode only for an
  // exclusive, full-screen owner.
  check(display_host__set_cooperative_level(windowed ? 0 : 1), "SetCooperativeLevel");
  if (!windowed) {
    check(display_host__set_display_mode(request->display_width, request->display_height, request->bits_per_pixel),
          "SetDisplayMode");
    // Remembered so that release_surfaces restores the desktop mode only after a full-screen
    // set-up; a windowed one leaves the flag alone.
    display_mode_changed = 1;
  }
  check(display_host__create_primary(windowed, request->display_width, request->display_height,
                                     request->bits_per_pixel, &primary_surface),
        "CreateSurface primary failed");
  if (windowed) {
    check(display_host__create_clipper(&clipper), "CreateClipper");
    check(DD_OK, "SetHWnd");
    check(DD_OK, "SetClipper");
  }
  // The format is read back from the primary surface rather than taken from the request, since a
  // window has to live with the desktop's format. The system surface is then created in that same
  // format.
  display_host_format format{};
  check(display_host__surface_format(primary_surface, &format), "GetSurfaceDesc");
  if (!format.is_rgb) {
    fatalerror("ddraw_class::mode_set: RGB mode is not supported by DirectDraw");
  }
  check(display_host__create_system_surface(request->width, request->height, &format, &system_surface),
        "CreateSurface in system memory failed");

  // Clearing the record also empties the pixel address and row length. Those are known only while
  // a surface is locked, so the direct copy fills them in its own copy of the record.
  display_description = {};
  display_description.width = request->display_width;
  display_description.height = request->display_height;
  display_description.bits_per_pixel = format.bits_per_pixel;
  display_description.bytes_per_pixel = (format.bits_per_pixel + 7) / 8;
  // Recognising the pixel format of the primary surface.
  if (primary_surface == nullptr) {
    fatalerror_with_title("ddraw_class::recognize_pixelformat failed", "primary surface not created");
  }
  if (!pixelformat_class::is_supported_pixel_size(format.bits_per_pixel, format.red_mask, format.green_mask,
                                                  format.blue_mask)) {
    char text[report_buffer_size];
    std::snprintf(text, sizeof text, "invalid pixelformat r:%x g:%x b:%x bpp:%d", format.red_mask, format.green_mask,
                  format.blue_mask, format.bits_per_pixel);
    fatalerror_with_title("ddraw_class::recognize_pixelformat:", text);
  }
  display_description.red_mask = format.red_mask;
  display_description.green_mask = format.green_mask;
  display_description.blue_mask = format.blue_mask;

  // Both surfaces share one pixel format, so only the size differs: a 640 by 480 engine screen on
  // a 1280 by 960 display keeps 640 by 480 here and 1280 by 960 in display_description.
  system_description = display_description;
  system_description.width = request->width;
  system_description.height = request->height;
}

void ddraw_class::release_surfaces() {
  // Full-screen ownership is given up before the old mode returns. Clearing the flag, and nulling
  // each pointer below, lets this run again without releasing anything twice.
  if (display_mode_changed) {
    display_host__set_cooperative_level(0);
    display_host__restore_display_mode();
    display_mode_changed = 0;
  }
  if (primary_surface != nullptr) {
    display_host__release_surface(primary_surface);
    primary_surface = nullptr;
  }
  if (system_surface != nullptr) {
    display_host__release_surface(system_surface);
    system_surface = nullptr;
  }
  clipper = 0;
}

void ddraw_class::release() {
  // object guards the whole clean-up: a call before create() or a second call does nothing.
  if (object) {
    release_surfaces();
    display_host__release();
    object = 0;
  }
}

std::int32_t ddraw_class::need_display_screen_bitsperpixel() {
  if (!object) {
    fatalerror("ddraw_class::need_display_screen_bitsperpixel: not inited yet");
  }
  return display_description.bits_per_pixel;
}

void ddraw_class::need_system_screen_description(engine_screen* out) {
  if (!object) {
    fatalerror("ddraw_class::need_system_screen_description: not inited yet");
  }
  *out = system_description;
}

namespace {

// Lock with one restore and retry on a lost surface.
std::int32_t lock_retrying(display_host_surface* surface, std::uint8_t** pixels, std::int32_t* pitch) {
  // One retry only. A second failure goes back to the caller, which decides whether it is fatal.
  std::int32_t result = display_host__lock(surface, pixels, pitch);
  if (result == DDERR_SURFACELOST) {
    display_host__restore(surface);
    result = display_host__lock(surface, pixels, pitch);
  }
  return result;
}

void unlock_retrying(display_host_surface* surface) {
  if (display_host__unlock(surface) == DDERR_SURFACELOST) {
    display_host__restore(surface);
    display_host__unlock(surface);
  }
}

}  // namespace

void ddraw_class::copy_screen_to_directsurface(const engine_screen* source) {
  std::uint8_t* pixels = nullptr;
  std::int32_t pitch = 0;
  // A missing system surface is treated as a lost one, so it ends in the same fatal report as a
  // failed lock.
  last_result = system_surface != nullptr ? lock_retrying(system_surface, &pixels, &pitch) : DDERR_SURFACELOST;
  if (last_result != DD_OK || pixels == nullptr) {
    // A failed lock leaves no surface address.
    if (last_result == DD_OK && system_surface != nullptr) {
      display_host__unlock(system_surface);
    }
    fatalerror("ddraw_class::copy_screen_to_directsurface: surface pointer is NULL");
  }
  // A report never leaves a surface locked: the final clean-up releases the
  // surfaces, and the stand-in's lock would hold it up for good.
  char text[report_buffer_size];
  if (source->pixels == nullptr) {
    std::snprintf(text, sizeof text, "directdraw__copy_screen_to_directsurface: invalid address: source:%" PRIxPTR
                  ", dest:%" PRIxPTR, reinterpret_cast<std::uintptr_t>(source->pixels),
                  reinterpret_cast<std::uintptr_t>(pixels));
    unlock_retrying(system_surface);
    fatalerror(text);
  }
  // The locked surface has the system description's size.
  const std::int32_t width = system_description.width;
  const std::int32_t height = system_description.height;
  std::int32_t words;
  // Rows are measured in 4-byte words: a width of 640 gives 320 words at 2 bytes a pixel and 640
  // words at 4, which is 1280 or 2560 bytes a row.
  if (source->bytes_per_pixel == 2) {
    words = width / 2;
  } else if (source->bytes_per_pixel == 4) {
    words = width;
  } else {
    unlock_retrying(system_surface);
    fatalerror_at("directdraw__copy_screen_to_directsurface: engine screen has invalid pixelsize:",
                  source->bytes_per_pixel);
  }
  const std::uint8_t* from = source->pixels;
  std::uint8_t* to = pixels;
  const std::size_t row_bytes = static_cast<std::size_t>(words) * 4;
  for (std::int32_t y = 0; y < height; ++y) {
    __builtin_memcpy(to, from, row_bytes);
    // Source and surface each advance by their own row length, because a locked surface's pitch
    // can be larger than the bytes copied.
    from += source->bytes_per_row;
    to += pitch;
  }
  unlock_retrying(system_surface);
}

void ddraw_class::blit_to_window() {
  // Only a lost surface is acted on; any other result just stays in last_result for error_name().
  last_result = display_host__blit(primary_surface, system_surface, system_description.width,
                                   system_description.height);
  if (last_result == DDERR_SURFACELOST) {
    // The frame is not blitted again.
    display_host__restore(primary_surface);
  }
}

void ddraw_class::copy_directly_to_backsurface(const engine_screen* source) {
  std::uint8_t* pixels = nullptr;
  std::int32_t pitch = 0;
  // Written out instead of calling lock_retrying, because here a failure after the restore must
  // drop the frame quietly, while a first failure of another kind is fatal.
  last_result = display_host__lock(primary_surface, &pixels, &pitch);
  if (last_result == DDERR_SURFACELOST) {
    display_host__restore(primary_surface);
    last_result = display_host__lock(primary_surface, &pixels, &pitch);
    if (last_result != DD_OK) {
      return;  // the frame is skipped
    }
  }
  if (last_result != DD_OK || pixels == nullptr) {
    fatalerror("ddraw_class::copy_directly_to_backsurface: surface pointer is NULL");
  }
  // A local copy takes the lock's address and pitch, so display_description never holds a pointer
  // that dies with the unlock.
  engine_screen destination = display_description;
  destination.pixels = pixels;
  destination.bytes_per_row = pitch;
  char text[report_buffer_size];
  if (!copy_screen_to_screen_check(&destination, source, text, sizeof text)) {
    unlock_retrying(primary_surface);
    fatalerror(text);
  }
  copy_screen_to_screen(&destination, source);
  unlock_retrying(primary_surface);
}
