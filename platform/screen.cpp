/*
 * Keeps the list of display modes, switches between them and brings the software engine's frames
 * to the display. init builds the sorted list; mode_set picks a record from it and sends the
 * request on, and outputscreen_create puts a request into effect. The steps share current_request,
 * which has to be set before the window and DirectDraw are changed, since the helpers read it. Two
 * flags hand work over to the next frame: restore_wanted asks present_frame to build the output
 * screen again, and a cleared engine_screen_ready asks it to set up the engine's screen.
 */
#include "platform/screen.h"

#include <cinttypes>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "core/report.h"
#include "platform/ddraw.h"
#include "platform/host/display_host.h"
#include "platform/pixelformat.h"
#include "platform/screen_window.h"
#include "platform/platform_hooks.h"

screen_class screen;

namespace {


// Answers 0 when the format cannot be read; is_desktop_depth_usable refuses that depth, so
// windowed modes are then off.
std::int32_t read_desktop_bits() {
  display_host_format format{};
  return display_host__desktop_format(&format) ? format.bits_per_pixel : 0;
}

// Sorts by width, then height, then bits: 640x480x16, 640x480x32, 800x600x16. Equal records count
// as before, so a duplicate is inserted in front of the one already there.
bool record_before(const output_screen_request& a, const output_screen_request& b) {
  if (a.width != b.width) return a.width < b.width;
  if (a.height != b.height) return a.height < b.height;
  return a.bits_per_pixel <= b.bits_per_pixel;
}

bool list_holds(std::int32_t width, std::int32_t height, std::int32_t bits) {
  for (screen_mode_record* r = screen.screen_mode_manager.mode_list; r != nullptr; r = r->next) {
    if (r->mode.width == width && r->mode.height == height && r->mode.bits_per_pixel == bits) {
      return true;
    }
  }
  return false;
}

// Adds a width x height copy of every mode of the two sizes that it can be
// stretched from, unless the list holds one of the same bits already.
void add_low_resolution_copies(std::int32_t width, std::int32_t height) {
  // Inserting during the walk is sound: a copy is made only from a larger mode, so it sorts in
  // front of r and the walk does not meet it.
  for (screen_mode_record* r = screen.screen_mode_manager.mode_list; r != nullptr; r = r->next) {
    // Each direction is tested on its own: 320x200 can come from 640x400, 320x400 or 640x200, and
    // 320x240 from 640x480.
    const bool fits = (r->mode.width == width || r->mode.width == 2 * width) &&
                      (r->mode.height == height || r->mode.height == 2 * height);
    if (fits && !list_holds(width, height, r->mode.bits_per_pixel)) {
      screen_mode_record copy = *r;
      copy.mode.width = width;
      copy.mode.height = height;
      add_screen_mode(&copy);
    }
  }
}

}  // namespace

// The list owns a malloc'ed copy, so the caller may pass a local record; free_mode_list frees it.
// The next pointer of the record passed in is ignored.
void add_screen_mode(const screen_mode_record* record) {
  auto* copy = static_cast<screen_mode_record*>(std::malloc(sizeof(screen_mode_record)));
  if (copy == nullptr) {
    fatalerror_with_title("screen_class::add_screen_mode", "malloc failed");
  }
  *copy = *record;
  // link points at the pointer to be changed, so inserting at the head or into an empty list needs
  // no case of its own.
  screen_mode_record** link = &screen.screen_mode_manager.mode_list;
  while (*link != nullptr && !record_before(copy->mode, (*link)->mode)) {
    link = &(*link)->next;
  }
  copy->next = *link;
  *link = copy;
}

void screen_mode_manager_class::free_mode_list() {
  while (mode_list != nullptr) {
    screen_mode_record* next = mode_list->next;
    std::free(mode_list);
    mode_list = next;
  }
}

void screen_mode_manager_class::reread_desktop_depth() { desktop_bits_per_pixel = read_desktop_bits(); }

std::int32_t screen_mode_manager_class::is_desktop_depth_usable() const {
  return pixelformat_class::is_supported_pixel_size(desktop_bits_per_pixel, 0, 0, 0);
}

void screen_class::init() {
  screen_mode_manager.free_mode_list();
  screen_mode_manager.desktop_bits_per_pixel = read_desktop_bits();
  // The list was emptied above and must be filled by this call, as an empty one is fatal right
  // after it.
  ddraw.create();
  if (screen_mode_manager.mode_list == nullptr) {
    fatalerror_with_title("screen_class::init", "there is no available fullscreen modes");
  }
  add_low_resolution_copies(320, 200);
  add_low_resolution_copies(320, 240);
  // A failure here is not fatal: it only makes mode_set and switch_to_fullscreen refuse
  // fullscreen.
  if (!ddraw.init()) {
    screen_mode_manager.fullscreen_unavailable = 1;
  }
  // The engine's work memory lives for the whole run: taken once, cleared,
  // since the first frames present parts of it before the engine drew there.
  static std::uint8_t* work = nullptr;
  if (work == nullptr) work = static_cast<std::uint8_t*>(std::calloc(1, engine_work_memory_size));
  if (work == nullptr) {
    fatalerror_with_title("screen_class::init", "malloc failed");
  }
  software_engine.set_work_memory(work, work + engine_work_memory_size);
  software_engine.set_perspective(256.0f);
  software_engine.set_error_handler(fatalerror);
  own_engine_screen.init();
  restore_wanted = 0;
}

// The surfaces and the engine's own screen are released before the DirectDraw object itself.
// Clearing last_saved makes restore_last_mode answer 0 from here on.
void screen_class::close() {
  inited = 0;
  last_saved = 0;
  ddraw.release_surfaces();
  own_engine_screen.release();
  if (current_request.windowed == 0) {
    screen_window__hide();
  }
  screen_mode_manager.free_mode_list();
  ddraw.release();
}

// Answers 1 once the request is sent and 0 when the kind of display is unavailable or no record
// matches.
std::int32_t screen_class::mode_set(std::int32_t width, std::int32_t height, std::int32_t bits,
                                    std::int32_t windowed) {
  if (windowed) {
    if (!screen_mode_manager.is_desktop_depth_usable()) return 0;
  } else if (screen_mode_manager.fullscreen_unavailable) {
    return 0;
  }
  for (screen_mode_record* r = screen_mode_manager.mode_list; r != nullptr; r = r->next) {
    // A window ignores the bits asked for, as it takes the desktop's depth. With 640x480 listed at
    // 16 and 32 bits it finds the 16-bit record first, and make_windowed later writes the real
    // depth into current_request.
    if (r->mode.width == width && r->mode.height == height && (windowed || r->mode.bits_per_pixel == bits)) {
      output_screen_request request = r->mode;
      request.windowed = windowed;
      screen_window__send_outputscreencreate(&request);
      return 1;
    }
  }
  return 0;
}

// Goes through mode_set, so the saved mode must still be in the list and its kind still available.
std::int32_t screen_class::restore_last_mode() {
  if (!last_saved) return 0;
  return mode_set(last_request.width, last_request.height, last_request.bits_per_pixel, last_request.windowed);
}

// Gives the engine a screen of the caller's format. The present request is saved first, so that
// restore_last_mode can return to it after the surfaces are gone.
std::int32_t screen_class::set_engine_screen(const engine_screen* description, const clip_description* clip) {
  last_request = current_request;
  last_saved = inited;
  ddraw.release_surfaces();
  own_engine_screen.release();
  engine_screen s = *description;
  // The caller's pixels and pitch are not used: the rows are packed, so 640 pixels of 2 bytes give
  // 1280 bytes a row.
  s.pixels = nullptr;
  s.bytes_per_row = s.width * s.bytes_per_pixel;
  software_engine.set_defined_screen_and_alloc_static_members(&s, 1);
  software_engine.set_clip_description(clip);
  return 1;
}

void screen_class::setup_engine_screen() {
  engine_screen s{};
  // The size and format come from DirectDraw, so this must run after ddraw.mode_set has set up the
  // current mode.
  ddraw.need_system_screen_description(&s);
  s.pixels = nullptr;
  s.bytes_per_row = s.width * s.bytes_per_pixel;
  software_engine.set_defined_screen_and_alloc_static_members(&s, 1);
  const clip_description clip{1, 0, s.width, 0, s.height};
  software_engine.set_clip_description(&clip);
  own_engine_screen.init();
}

namespace {

void make_windowed() {
  screen_window__hide();
  ddraw.release_surfaces();
  screen_window__set_style_for_windowed_mode();
  screen_window__position_restore(screen.current_request.width, screen.current_request.height);
  screen_window__show_foreground();
  ddraw.mode_set(&screen.current_request);
  // A window has the display's depth whatever was asked for; storing it here keeps
  // current_request, and the last_request copied from it, true to what is shown.
  screen.current_request.bits_per_pixel = ddraw.need_display_screen_bitsperpixel();
}

void make_fullscreen() {
  ddraw.release_surfaces();
  screen_window__set_style_for_fullscreen();
  screen_window__show_foreground();
  ddraw.mode_set(&screen.current_request);
}

}  // namespace

void screen_class::outputscreen_create(const output_screen_request* request) {
  if (!ddraw.object) {
    fatalerror("screen_class::outputscreen_create: DirectDraw has not inited correctly");
  }
  inited = 1;
  // Stored before the helpers run, because they take the mode from current_request and not from a
  // parameter.
  current_request = *request;
  if (current_request.windowed) {
    make_windowed();
  } else {
    make_fullscreen();
  }
  setup_engine_screen();
  engine_screen_ready = 1;
}

// Leaves inited and current_request as they are, so the same mode can be created again from them.
void screen_class::outputscreen_close(std::int32_t keep_window) {
  last_request = current_request;
  last_saved = inited;
  ddraw.release_surfaces();
  own_engine_screen.release();
  if (keep_window == 0) {
    screen_window__hide();
  }
}

// Before the first output screen there is no display to switch. The
// switches keep the current mode and change its kind: the request that they
// set up is windowed, or fullscreen. A display that has no such kind (a
// desktop depth that no window can use, no fullscreen hardware) stays as it is.
void screen_class::switch_to_windowed() {
  if (!inited || !screen_mode_manager.is_desktop_depth_usable()) return;
  current_request.windowed = 1;
  make_windowed();
  // The engine's screen still has the old format; the next present_frame sets it up anew.
  engine_screen_ready = 0;
}

void screen_class::switch_to_fullscreen() {
  if (!inited || screen_mode_manager.fullscreen_unavailable) return;
  current_request.windowed = 0;
  make_fullscreen();
  engine_screen_ready = 0;
}

void screen_class::display_changed() {
  if (!inited) return;
  // A fullscreen display takes note of a change only while its window is minimised and neither in
  // the foreground nor active; a windowed one does so each time. Rebuilding is left to
  // present_frame.
  if (!current_request.windowed) {
    if (!screen_window__is_minimised() || screen_window__is_foreground_or_active()) return;
  }
  screen_mode_manager.reread_desktop_depth();
  restore_wanted = 1;
}

void screen_class::show_frame() {
  screen_window__protect_enter();
  // present_frame has several early returns; being a function of its own, it still reaches the
  // leave below from each of them.
  present_frame();
  screen_window__protect_leave();
}

void screen_class::present_frame() {
  // Returns before the flags are looked at, so a wanted restore waits until the window is no
  // longer minimised.
  if (screen_window__is_minimised()) return;
  if (restore_wanted) {
    if (current_request.windowed) {
      if (screen_mode_manager.is_desktop_depth_usable()) {
        // Saved while the window still stands in its place, before the output screen is closed.
        screen_window__position_save();
        screen_window__send_outputscreenclose(0);
        const output_screen_request request = current_request;
        screen_window__send_outputscreencreate(&request);
      } else {
        screen_mode_manager.select_mode_dialogbox();
      }
    }
    // Cleared whichever way was taken, so one display change leads to one restore or one dialog.
    // For a fullscreen mode clearing the flag is all that is done.
    restore_wanted = 0;
  }
  if (!engine_screen_ready) {
    setup_engine_screen();
    engine_screen_ready = 1;
    // This frame is skipped, as the engine has not yet drawn into the screen just set up.
    return;
  }
  engine_screen frame{};
  software_engine.get_defined_screen(&frame);
  if (current_request.windowed) {
    ddraw.copy_screen_to_directsurface(&frame);
    ddraw.blit_to_window();
  } else {
    ddraw.copy_directly_to_backsurface(&frame);
  }
}

std::int32_t screen_class::need_is_actual_mode_windowed() {
  if (!inited) {
    fatalerror_with_title("screen_class::need_is_actual_mode_windowed", "screen is not inited");
  }
  return current_request.windowed;
}

void screen_class::need_viewscreen_size(std::int32_t* width, std::int32_t* height) {
  if (!inited) {
    fatalerror_with_title("screen_class::need_viewscreen_size", "screen is not inited");
  }
  *width = current_request.width;
  *height = current_request.height;
}

// Unlike the two queries above, a screen that is not inited is no fatal error here: the answer is
// 0 and out is left untouched.
std::int32_t screen_class::get_current_request(output_screen_request* out) const {
  if (!inited) return 0;
  *out = current_request;
  return 1;
}

// Answers 1 when the copy can be made, leaving text alone, or 0 with the first failed condition
// described in text. The addresses are tested first, then the format, then the sizes.
std::int32_t copy_screen_to_screen_check(const engine_screen* destination, const engine_screen* source, char* text,
                                        std::size_t size) {
  const auto d_address = reinterpret_cast<std::uintptr_t>(destination->pixels);
  const auto s_address = reinterpret_cast<std::uintptr_t>(source->pixels);
  if (d_address == 0 || s_address == 0) {
    std::snprintf(text, size,
                  "screen_class::copy_screen_to_screen: address is NULL, destination: %" PRIxPTR " source: %" PRIxPTR,
                  d_address, s_address);
    return 0;
  }
  if ((d_address & 3) != 0 || (s_address & 3) != 0) {
    std::snprintf(text, size,
                  "screen_class::copy_screen_to_screen: non long aligned address: destination: %" PRIxPTR
                  " source: %" PRIxPTR,
                  d_address, s_address);
    return 0;
  }
  if (destination->red_mask != source->red_mask || destination->green_mask != source->green_mask ||
      destination->blue_mask != source->blue_mask || destination->bits_per_pixel != source->bits_per_pixel) {
    std::snprintf(text, size,
                  "screen_class::copy_screen_to_screen: pixelformat is different, rgb of destination: (%x,%x,%x %d), "
                  "source: (%x,%x,%x %d)",
                  destination->red_mask, destination->green_mask, destination->blue_mask,
                  destination->bits_per_pixel, source->red_mask, source->green_mask, source->blue_mask,
                  source->bits_per_pixel);
    return 0;
  }
  if (destination->bytes_per_pixel != 2 && destination->bytes_per_pixel != 4) {
    // The text of fatalerror_at: the message, a colon and the value.
    std::snprintf(text, size, "screen_class::copy_screen_to_screen: invalid pixelsize: :%d",
                  destination->bytes_per_pixel);
    return 0;
  }
  // Height and width are tested apart, each for a ratio of 1 or 2: a 320x200 source fits 320x200,
  // 640x400, 320x400 and 640x200.
  if (destination->height != source->height && destination->height != 2 * source->height) {
    std::snprintf(text, size, "screen_class::copy_screen_to_screen: not stretchable: destination ysize: %d source: %d",
                  destination->height, source->height);
    return 0;
  }
  if (destination->width != source->width && destination->width != 2 * source->width) {
    std::snprintf(text, size,
                  "screen_class::copy_screen_to_screen: not stretchable: destination x_size: %d source: %d",
                  destination->width, source->width);
    return 0;
  }
  return 1;
}

void copy_screen_to_screen(const engine_screen* destination, const engine_screen* source) {
  char text[report_buffer_size];
  if (!copy_screen_to_screen_check(destination, source, text, sizeof text)) {
    fatalerror(text);
  }
  const bool stretch_y = destination->height == 2 * source->height;
  const bool stretch_x = destination->width == 2 * source->width;

  // Rows of an odd width at 2 bytes a pixel are not word aligned: words are
  // read and written with memcpy, and the pixel past the last word is copied
  // on its own.
  const std::int32_t words = source->bytes_per_pixel * source->width / 4;
  const std::size_t row_bytes = static_cast<std::size_t>(source->bytes_per_pixel) * source->width;
  const std::intptr_t d_pitch = destination->bytes_per_row;
  for (std::int32_t y = 0; y < source->height; ++y) {
    const std::uint8_t* from = source->pixels + static_cast<std::intptr_t>(y) * source->bytes_per_row;
    // With doubled height, source row 3 goes to row 6, and row 7 is filled from it at the end of
    // the pass.
    std::uint8_t* row = destination->pixels + (stretch_y ? 2 * y : y) * d_pitch;
    if (!stretch_x) {
      std::memcpy(row, from, row_bytes);
    } else if (source->bytes_per_pixel == 2) {
      for (std::int32_t i = 0; i < words; ++i) {
        std::uint32_t w;
        std::memcpy(&w, from + 4 * i, 4);
        // Each word holds two pixels, the left one in the low half on a little-endian machine.
        // 0x22221111 becomes 0x11111111 and 0x22222222, so 4 bytes read give 8 written.
        const std::uint32_t a = w & 0xFFFFu;
        const std::uint32_t b = w >> 16;
        const std::uint32_t out[2] = {a | a << 16, b | b << 16};
        std::memcpy(row + 8 * i, out, 8);
      }
      // A width of 321 gives 160 words, which cover 320 pixels; the last one, at byte 640 of the
      // source, is doubled to byte 1280 of the destination.
      if ((source->width & 1) != 0) {
        const std::int32_t last = source->width - 1;
        std::uint16_t pixel;
        std::memcpy(&pixel, from + 2 * last, 2);
        const std::uint16_t out[2] = {pixel, pixel};
        std::memcpy(row + 4 * last, out, 4);
      }
    } else {
      // At 4 bytes a pixel, words equals the width, so each word is one pixel and is written
      // twice.
      for (std::int32_t i = 0; i < words; ++i) {
        std::uint32_t w;
        std::memcpy(&w, from + 4 * i, 4);
        const std::uint32_t out[2] = {w, w};
        std::memcpy(row + 8 * i, out, 8);
      }
    }
    // Repeats the finished row, already stretched sideways, on the row below. Only pixel bytes are
    // copied, not the padding of the pitch: 320 source pixels of 2 bytes make 640 bytes, or 1280
    // when the width is doubled.
    if (stretch_y) std::memcpy(row + d_pitch, row, row_bytes * (stretch_x ? 2 : 1));
  }
}
